// Test page of the interface kit: puts the kit's functions on window so the
// browser tests can drive them from the source modules.
import { bukaDialog, bukaDialogPenuh } from '/src/pil/dialog.js';
import { buatIkon } from '/src/pil/ikon.js';
import { buatEl, isiUlang, kotakHasil } from '/src/pil/kit.js';
import { kertasPratinjau } from '/src/pil/cetak.js';
import { kotakIkon, pil, tombol as tombolKit } from '/src/pil/perangkat-bagian.js';
import { barLangkah } from '/src/pil/perangkat-layar.js';
import { pasangTata, tataMobile } from '/src/pil/tata.js';
import { aturTema, pantauTemaSistem, temaAktif } from '/src/pil/tema.js';
import { tampilkanToast } from '/src/pil/toast.js';

pasangTata();
pantauTemaSistem();

/** A dialog as the hardware screens draw one: result boxes, pills and a footer. */
function dialogContoh(opsi = {}) {
  const body = buatEl(
    'div',
    { class: 'hw-wrap' },
    buatEl(
      'div',
      { class: 'hw-sec' },
      buatEl('div', { class: 'hw-ic accent' }, buatIkon('printer', 20)),
      buatEl('div', null, buatEl('h3', null, 'Printer struk'), buatEl('p', null, 'Daftar diambil dari printer yang terpasang di Windows.')),
    ),
    kotakHasil('ok', 'check', 'Terhubung ke server toko', '12 ms · aplikasi Windows 0.7.7'),
    kotakHasil('danger', 'alert', 'Daftar printer tidak terbaca', 'Daftar printer tidak bisa dibaca (kode 5)'),
    kotakHasil('', null, 'Mencari printer…', 'Membaca printer yang terpasang di Windows.'),
    buatEl(
      'div',
      { class: 'hw-rows' },
      ...['ok', 'warn', 'danger', 'accent', ''].map((lv) =>
        buatEl(
          'div',
          { class: 'hw-row' },
          buatEl('div', { class: `hw-ic sm ${lv}` }, buatIkon('server', 17)),
          buatEl('div', null, buatEl('b', null, `Tingkat ${lv || 'netral'}`)),
          buatEl('span', { class: `pill ${lv}` }, lv || 'netral'),
        ),
      ),
    ),
  );
  return bukaDialog({
    title: 'Ubah printer struk',
    size: 'mid',
    body,
    foot: [
      buatEl('span', { class: 'muted' }, 'Berlaku untuk PC ini saja.'),
      buatEl('button', { class: 'btn', type: 'button' }, 'Batal'),
      buatEl('button', { class: 'btn primary', type: 'button' }, buatIkon('check'), 'Simpan'),
    ],
    ...opsi,
  });
}

const LEVEL = ['ok', 'warn', 'danger', 'accent', ''];

/**
 * One of every piece of the kit that carries text, in each of its levels
 * and states, on each background it is drawn on: the page (a page-sized
 * dialog), cards and a tinted selected option.
 */
function contohKit() {
  const el = buatEl;
  const tombol = (kelas, teks, ikon = null) => tombolKit({ teks, kelas, ikon, klik: () => {} });
  const isiKartu = el(
    'div',
    { class: 'hw-bagian' },
    el('div', { class: 'hw-sec' }, kotakIkon('printer', 'accent'), el('div', null, el('h3', null, 'Printer struk'), el('p', null, 'Daftar diambil dari printer yang terpasang di Windows.'))),
    LEVEL.map((lv) => kotakHasil(lv, lv ? 'check' : null, `Kotak ${lv || 'netral'}`, 'Teks keterangan kotak hasil.')),
    el('div', { class: 'hw-butir' }, LEVEL.map((lv) => pil(lv, lv || 'netral'))),
    el(
      'div',
      { class: 'hw-list', role: 'radiogroup', 'aria-label': 'Printer struk' },
      [true, false].map((on) =>
        el(
          'button',
          { type: 'button', class: on ? 'dev-radio on' : 'dev-radio', role: 'radio', 'aria-checked': String(on) },
          el('span', { class: 'dev-tanda' }),
          kotakIkon('printer', 'accent', true),
          el('div', null, el('b', { class: 'nm' }, on ? 'POS-58 Kasir' : 'EPSON TM-T82'), el('span', { class: 'muted' }, 'bawaan Windows')),
          pil('ok', 'Siap'),
        ),
      ),
    ),
    el(
      'div',
      { class: 'hw-opts' },
      el('div', null, el('span', { class: 'lbl' }, 'Lebar kertas'), el('div', { class: 'seg' }, el('button', { type: 'button', 'aria-pressed': 'false' }, '58 mm'), el('button', { type: 'button', 'aria-pressed': 'true' }, '80 mm'))),
      el('div', null, el('span', { class: 'lbl' }, 'Baris kosong'), el('div', { class: 'stepper' }, el('button', { type: 'button', 'aria-label': 'Kurangi' }, buatIkon('minus', 16)), el('output', null, '4'), el('button', { type: 'button', 'aria-label': 'Tambah' }, buatIkon('plus', 16)))),
      el('div', null, el('span', { class: 'lbl' }, 'Pisau pemotong'), el('button', { type: 'button', class: 'toggle on', role: 'switch', 'aria-label': 'Pisau' })),
    ),
    el('div', { class: 'scanbox' }, buatIkon('barcode', 22), el('input', { class: 'scan-f', placeholder: 'Pindai barcode apa saja di sini', style: '--huruf: 31' })),
    el('div', { class: 'scanbox ok' }, buatIkon('barcode', 22), el('input', { class: 'scan-f', value: '8991234567890' })),
    el(
      'button',
      { type: 'button', class: 'rcpt-zoom' },
      kertasPratinjau('UJI PRINTER STRUK\nKertas 58 mm, 32 kolom', 32),
      el('span', { class: 'rcpt-hint' }, buatIkon('search', 14), 'Perbesar'),
    ),
    el('div', { class: 'hw-rows' }, el('div', { class: 'hw-row' }, kotakIkon('server', 'ok', true), el('div', null, el('b', null, 'Server toko'), el('div', { class: 'muted small' }, '12 ms')), pil('ok', 'Terhubung'))),
    el('div', { class: 'hw-aksi' }, tombol('btn', 'Cetak uji', 'printer'), tombol('btn primary', 'Simpan', 'check'), tombol('btn danger', 'Hapus'), tombol('btn ghost', 'Nanti saja'), tombol('btn sm', 'Cari ulang', 'refresh'), tombol('btn sm ghost', 'Lewati'), tombol('btn upd', 'Perbarui'), tombol('upd', 'Versi 0.7.8', 'download')),
    el('div', { class: 'hw-uji ok' }, 'Cetak uji terkirim.'),
    el('div', { class: 'hw-uji danger' }, 'Cetak uji gagal: printer tidak siap.'),
    el('h4', { class: 'upd-sub' }, 'Yang baru'),
    el('ul', { class: 'upd-catatan' }, el('li', null, 'Struk lebih rapi.')),
  );
  const isi = el(
    'div',
    { class: 'hw-page' },
    el(
      'div',
      { class: 'hw-wrap' },
      el('div', { class: 'hw-head' }, el('div', { class: 'mark' }, buatIkon('bag', 22)), el('div', null, el('h1', null, 'Siapkan PC ini'), el('p', { class: 'muted' }, 'Windows 0.7.7 · cukup sekali untuk PC baru'))),
      barLangkah(2),
      kotakHasil('danger', 'alert', 'Perlu dicek sebelum jualan', 'Printer belum dipilih'),
      el('div', { class: 'card hw-card' }, isiKartu),
      el('div', { class: 'hw-grid' }, el('div', { class: 'card hw-dcard bad' }, el('div', { class: 'hw-dkepala' }, kotakIkon('printer', 'danger'), el('b', null, 'Printer struk'), pil('danger', 'Tidak ditemukan')), el('div', { class: 'hw-lines' }, el('div', null, 'Printer Lama'), el('div', { class: 'muted small' }, 'kertas 80 mm · umpan 4 baris')))),
      el('div', { class: 'hw-foot' }, tombol('btn sm ghost', 'Jalankan panduan dari awal', 'refresh'), el('span', { class: 'muted small' }, 'Setelan disimpan di PC ini, tidak ikut akun.')),
    ),
  );
  return bukaDialogPenuh({ title: 'Contoh kit', isi });
}

Object.assign(window, {
  uji: { bukaDialog, bukaDialogPenuh, tampilkanToast, buatEl, isiUlang, buatIkon, kotakHasil, aturTema, temaAktif, tataMobile, dialogContoh, contohKit },
});
document.documentElement.dataset.ujiSiap = '1';
