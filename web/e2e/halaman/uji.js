// Test page of the interface kit: puts the kit's functions on window so the
// browser tests can drive them from the source modules.
import { bukaDialog, bukaDialogPenuh } from '/src/pil/dialog.js';
import { buatIkon } from '/src/pil/ikon.js';
import { buatEl, isiUlang, kotakHasil } from '/src/pil/kit.js';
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

Object.assign(window, {
  uji: { bukaDialog, bukaDialogPenuh, tampilkanToast, buatEl, isiUlang, buatIkon, kotakHasil, aturTema, temaAktif, tataMobile, dialogContoh },
});
document.documentElement.dataset.ujiSiap = '1';
