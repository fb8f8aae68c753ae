// Pieces of the device setup screens: the state of one opening, the pills and
// problems as these screens judge them, the test-print lines, and the four
// sections (server, printer, scanner, drawer) that the wizard and the editors
// show. Every builder draws from the state alone and calls back through
// `L.aksi`; nothing here stores anything.
import { kertasPratinjau } from './cetak.js';
import { buatIkon } from './ikon.js';
import { buatEl, kotakHasil } from './kit.js';
import { platformPonsel, versiAplikasi } from './platform.js';
import { masalahPerangkat, statusPemindai, statusPerangkat, statusServer } from './status.js';
import { setelanPerangkat } from './perangkat.js';
import { KOLOM_KERTAS } from './struk.js';

/** Paper widths the screens offer. */
export const KERTAS_LAYAR = Object.freeze([58, 80]);
/** Bounds of the blank lines fed after a receipt. */
export const UMPAN_MIN = 0;
export const UMPAN_MAKS = 20;

/** @typedef {import('./status.js').Pill} Pill */

/**
 * The working copy of the settings that the controls change.
 * @typedef {object} SalinanSetelan
 * @property {string} printer
 * @property {boolean} pisau
 * @property {number} umpan
 * @property {boolean} laci
 * @property {number} kertas paper width in mm, 58 or 80
 */

/**
 * @typedef {object} DaftarLayar
 * @property {'idle' | 'cek' | 'ok' | 'gagal'} fase
 * @property {string[] | null} nama names of the last answer; null before any answer
 * @property {string | null} bawaan the default printer of the last answer
 * @property {string} pesan the failure message
 */

/**
 * @typedef {object} UjiLayar
 * @property {'idle' | 'kirim' | 'ok' | 'gagal'} status
 * @property {string} [pesan] the failure message
 */

/**
 * @typedef {object} InfoTerminal
 * @property {string} terminal the terminal's name followed by its code in parentheses
 * @property {string} toko the store and branch line
 */

/**
 * What the sections call back.
 * @typedef {object} AksiLayar
 * @property {() => void} cobaKoneksi
 * @property {() => void} cariUlang
 * @property {(nama: string) => void} pilihPrinter
 * @property {(kertas: number) => void} aturKertas
 * @property {(langkah: number) => void} ubahUmpan
 * @property {() => void} balikPisau
 * @property {() => void} cetakUji
 * @property {() => void} balikLaci
 * @property {() => void} bukaLaciUji
 * @property {() => void} lewatiPemindai
 */

/**
 * One opening of the screens.
 * @typedef {object} Layar
 * @property {Readonly<import('./platform.js').TeksPlatform>} teks
 * @property {SalinanSetelan} salinan
 * @property {DaftarLayar} daftar
 * @property {UjiLayar} uji the test print
 * @property {UjiLayar} ujiLaci the drawer test
 * @property {InfoTerminal | null} info
 * @property {'wizard' | 'overview'} mode
 * @property {number} langkah the wizard step, 1 to 4
 * @property {boolean} tutup the screen has closed
 * @property {boolean} tersimpan a save happened during this opening
 * @property {boolean} sibuk an action of the one-at-a-time runner is under way
 * @property {boolean} cekSemua "Cek semua" is running
 * @property {HTMLInputElement} pindai the scanner field, kept across redraws
 * @property {number[]} tekanan press times of the scanner field
 * @property {AksiLayar} aksi
 */

/** @param {unknown} v @returns {string} */
const teksDari = (v) => (v == null ? '' : String(v));

/**
 * The first n characters (code points) of a text.
 * @param {string} t
 * @param {number} n
 */
function potongTitik(t, n) {
  const titik = Array.from(t);
  return titik.length > n ? titik.slice(0, n).join('') : t;
}

/**
 * The paper width the screens show: 58 or 80; anything else shows 80.
 * @param {unknown} lebar
 * @returns {number}
 */
export function kertasLayar(lebar) {
  const n = Number(lebar);
  return KERTAS_LAYAR.includes(n) ? n : 80;
}

/**
 * A stored feed as the stepper shows it: a whole number from 0 to 20; a
 * value that is no number shows the default 4.
 * @param {unknown} umpan
 * @returns {number}
 */
export function umpanLayar(umpan) {
  const n = typeof umpan === 'number' ? umpan : typeof umpan === 'string' && umpan.trim() !== '' ? Number(umpan) : NaN;
  if (!Number.isFinite(n)) return 4;
  return Math.min(UMPAN_MAKS, Math.max(UMPAN_MIN, Math.round(n)));
}

/**
 * The lines of the test print.
 * @param {number} kertas paper width in mm
 * @param {string} printer the printer's name
 * @param {string} asal the terminal (or the menu wording when it is unknown)
 * @param {string} jam clock time
 * @returns {string[]}
 */
export function barisCetakUji(kertas, printer, asal, jam) {
  const c = KOLOM_KERTAS[kertasLayar(kertas)];
  return [
    'UJI PRINTER STRUK',
    '-'.repeat(c),
    '1234567890'.repeat(5).slice(0, c),
    `Kertas ${kertasLayar(kertas)} mm, ${c} kolom`,
    potongTitik(teksDari(printer), c),
    potongTitik(`${teksDari(asal)} · ${jam}`, c),
  ];
}

/**
 * The branch as the screens name it: without the store's name in front (and
 * the separators after it), unless that leaves nothing.
 * @param {unknown} cabang the terminal's `branch_name`
 * @param {unknown} toko the store's name
 * @returns {string}
 */
export function namaCabang(cabang, toko) {
  const c = teksDari(cabang);
  const t = teksDari(toko);
  if (t !== '' && c.startsWith(t)) {
    const sisa = c.slice(t.length).replace(/^[\s\u2014\u2013\-\u00b7]+/u, '');
    if (sisa !== '') return sisa;
  }
  return c;
}

/**
 * The terminal info from the answer of GET /api/v1/terminals, or null when
 * it names no terminal.
 * @param {any} jawab
 * @returns {InfoTerminal | null}
 */
export function bacaInfoTerminal(jawab) {
  const t = Array.isArray(jawab?.terminals) ? jawab.terminals[0] : null;
  if (!t || typeof t !== 'object') return null;
  const toko = teksDari(jawab?.toko?.name);
  const cabang = namaCabang(t.branch_name, toko);
  return {
    terminal: `${teksDari(t.name)} (${teksDari(t.code)})`,
    toko: [toko, cabang !== '' ? `cabang ${cabang}` : ''].filter((x) => x !== '').join(' · '),
  };
}

/**
 * Wording with its first letter in upper case.
 * @param {string} t
 */
export const awalBesar = (t) => (t ? t[0].toUpperCase() + t.slice(1) : t);

/** @param {Layar} L @returns {string} the platform part: platform name and version */
export function bagianPlatform(L) {
  return `${L.teks.platformNama} ${versiAplikasi()}`.trim();
}

/** @param {Layar} L @returns {string} the subtitle: terminal (when known) and platform */
export function subjudul(L) {
  return [L.info?.terminal, bagianPlatform(L)].filter(Boolean).join(' · ');
}

/** @param {Layar} L @returns {boolean} */
export const adaPrinter = (L) => L.salinan.printer !== '';

/**
 * The stored settings with the working copy's printer and drawer, as the
 * server, scanner and drawer pills and the problems read them.
 * @param {Layar} L
 */
function setelanLayar(L) {
  return { ...setelanPerangkat(), printer: L.salinan.printer, laci: L.salinan.laci };
}

/**
 * The printer pill as the screens judge it: chosen, listed, test print.
 * @param {Layar} L
 * @returns {Pill}
 */
export function pilPrinter(L) {
  if (!adaPrinter(L)) return ['warn', 'Belum dipilih'];
  if (L.daftar.fase === 'gagal') return ['danger', 'Daftar tidak terbaca'];
  if (L.daftar.nama && !L.daftar.nama.includes(L.salinan.printer)) return ['danger', 'Tidak ditemukan'];
  if (L.uji.status === 'gagal') return ['danger', 'Cetak uji gagal'];
  return ['ok', 'Siap'];
}

/**
 * The pills of the four devices.
 * @param {Layar} L
 * @returns {Record<import('./status.js').KunciPerangkat, Pill>}
 */
export function pilLayar(L) {
  return { ...statusPerangkat(setelanLayar(L)), printer: pilPrinter(L) };
}

/**
 * What stands between this device and selling, as the screens see it.
 * @param {Layar} L
 * @returns {string[]}
 */
export function masalahLayar(L) {
  const hasil = masalahPerangkat(setelanLayar(L));
  const [level, teks] = pilPrinter(L);
  if (adaPrinter(L) && level !== 'ok') hasil.push(`Printer ${L.salinan.printer} ${teks.toLowerCase()}`);
  return hasil;
}

// ---- Small builders --------------------------------------------------------

/**
 * @param {import('./kit.js').Level} level
 * @param {string} teks
 */
export const pil = (level, teks) => buatEl('span', { class: level ? `pill ${level}` : 'pill' }, teks);

/**
 * An icon square tinted by a level.
 * @param {string} ikon
 * @param {import('./kit.js').Level} level
 * @param {boolean} [kecil]
 */
export function kotakIkon(ikon, level, kecil = false) {
  const kelas = ['hw-ic', kecil ? 'sm' : '', level].filter(Boolean).join(' ');
  return buatEl('div', { class: kelas }, buatIkon(ikon, kecil ? 17 : 20));
}

/**
 * A button. `ikon` stands before the text, `ikonKanan` after it; `putar`
 * puts a spinner in place of the icon.
 * @param {object} o
 * @param {string} o.teks
 * @param {() => void} o.klik
 * @param {string} [o.kelas]
 * @param {string | null} [o.ikon]
 * @param {string | null} [o.ikonKanan]
 * @param {boolean} [o.mati] disabled
 * @param {boolean} [o.putar]
 * @param {string} [o.id]
 */
export function tombol({ teks, klik, kelas = 'btn', ikon = null, ikonKanan = null, mati = false, putar = false, id }) {
  const tanda = putar ? buatEl('span', { class: 'spin sm', 'aria-hidden': 'true' }) : ikon ? buatIkon(ikon, 16, 2) : null;
  return buatEl(
    'button',
    { type: 'button', class: kelas, id: id ?? null, disabled: mati, onclick: () => klik() },
    tanda,
    teks,
    ikonKanan ? buatIkon(ikonKanan, 16, 2) : null,
  );
}

/**
 * A section heading: icon square, title, one muted line, and an optional
 * control on the right.
 * @param {string} ikon
 * @param {string} judul
 * @param {string} keterangan
 * @param {Node | null} [kontrol]
 */
function kepalaBagian(ikon, judul, keterangan, kontrol = null) {
  return buatEl(
    'div',
    { class: 'hw-sec' },
    kotakIkon(ikon, 'accent'),
    buatEl('div', null, buatEl('h3', null, judul), buatEl('p', null, keterangan)),
    kontrol,
  );
}

// ---- Sections --------------------------------------------------------------

/**
 * Connection to the store server (wizard step 1).
 * @param {Layar} L
 * @returns {HTMLElement}
 */
export function bagianServer(L) {
  let kotak;
  if (statusServer.status === 'ok') {
    kotak = kotakHasil(
      'ok',
      'check',
      'Terhubung ke server toko',
      buatEl('span', null, L.info?.toko ? [L.info.toko, buatEl('br')] : null, `${statusServer.ms} ms · aplikasi ${bagianPlatform(L)}`),
    );
  } else if (statusServer.status === 'fail') {
    kotak = kotakHasil('danger', 'alert', 'Server toko tidak terjangkau', `Pastikan ${L.teks.ini} tersambung ke internet, lalu coba lagi.`);
  } else {
    kotak = kotakHasil('', null, 'Menghubungi server toko…', 'Sebentar.');
  }
  return buatEl(
    'div',
    { class: 'hw-bagian' },
    kepalaBagian('server', 'Koneksi server toko', 'Semua penjualan disimpan di server toko. Tanpa koneksi, kasir tidak bisa masuk.'),
    kotak,
    statusServer.status === 'fail'
      ? buatEl('div', null, tombol({ teks: 'Coba lagi', ikon: 'refresh', id: 'hw-coba-server', klik: L.aksi.cobaKoneksi }))
      : null,
  );
}

/**
 * The names the printer list shows: the answer's, in its order, and the
 * chosen printer last when the answer lacks it.
 * @param {Layar} L
 * @returns {Array<{ nama: string, hilang: boolean }>}
 */
export function namaDaftar(L) {
  const nama = (L.daftar.nama ?? []).map((n) => ({ nama: n, hilang: false }));
  if (adaPrinter(L) && !(L.daftar.nama ?? []).includes(L.salinan.printer)) nama.push({ nama: L.salinan.printer, hilang: true });
  return nama;
}

/** @param {Layar} L */
function daftarPrinterLayar(L) {
  const { fase, pesan, bawaan } = L.daftar;
  if (fase === 'idle' || fase === 'cek') {
    return kotakHasil('', null, 'Mencari printer…', L.teks.sumberPrinter.replace('Daftar diambil dari', 'Membaca'));
  }
  if (fase === 'gagal') return kotakHasil('danger', 'alert', 'Daftar printer tidak terbaca', pesan);
  const nama = namaDaftar(L);
  if (nama.length === 0) return kotakHasil('warn', 'alert', L.teks.tanpaPrinter, L.teks.pasangPrinter);
  return buatEl(
    'div',
    { class: 'hw-list', role: 'radiogroup', 'aria-label': 'Printer struk' },
    nama.map(({ nama: n, hilang }) => {
      const pilih = n === L.salinan.printer;
      const ket = hilang ? 'tidak ditemukan' : n === bawaan ? L.teks.bawaan : L.teks.printer;
      return buatEl(
        'button',
        {
          type: 'button',
          class: pilih ? 'dev-radio on' : 'dev-radio',
          role: 'radio',
          'aria-checked': pilih ? 'true' : 'false',
          onclick: () => L.aksi.pilihPrinter(n),
        },
        buatEl('span', { class: 'dev-tanda', 'aria-hidden': 'true' }),
        kotakIkon('printer', hilang ? 'danger' : 'accent', true),
        buatEl('div', null, buatEl('b', { class: 'nm', title: n }, n), buatEl('span', { class: 'muted' }, ket)),
        hilang ? pil('danger', 'Tidak ditemukan') : pil('ok', 'Siap'),
      );
    }),
  );
}

/**
 * The test print lines as the printer gets them now (before folding).
 * @param {Layar} L
 * @param {string} jam
 */
export function barisUjiLayar(L, jam) {
  return barisCetakUji(L.salinan.kertas, L.salinan.printer, L.info?.terminal || L.teks.menu, jam);
}


/**
 * A switch button (class `toggle`, `on` while set).
 * @param {string} id
 * @param {string} label its accessible label
 * @param {boolean} nyala
 * @param {() => void} balik flips the setting
 */
function tombolSaklar(id, label, nyala, balik) {
  return buatEl('button', {
    type: 'button',
    id,
    class: nyala ? 'toggle on' : 'toggle',
    role: 'switch',
    'aria-checked': nyala ? 'true' : 'false',
    'aria-label': label,
    onclick: balik,
  });
}
/**
 * The receipt printer (wizard step 2, printer editor).
 * @param {Layar} L
 * @param {() => string} jam the clock time for the preview
 * @returns {HTMLElement}
 */
export function bagianPrinter(L, jam) {
  const s = L.salinan;
  const cari = tombol({
    teks: 'Cari ulang',
    ikon: 'refresh',
    kelas: 'btn sm',
    id: 'hw-cari-ulang',
    mati: L.daftar.fase === 'cek',
    klik: L.aksi.cariUlang,
  });

  const opsi = buatEl(
    'div',
    { class: 'hw-opts' },
    buatEl(
      'div',
      null,
      buatEl('span', { class: 'lbl' }, 'Lebar kertas'),
      buatEl(
        'div',
        { class: 'seg', role: 'group', 'aria-label': 'Lebar kertas' },
        KERTAS_LAYAR.map((k) =>
          buatEl(
            'button',
            { type: 'button', id: `hw-kertas-${k}`, 'aria-pressed': s.kertas === k ? 'true' : 'false', onclick: () => L.aksi.aturKertas(k) },
            `${k} mm`,
          ),
        ),
      ),
    ),
    buatEl(
      'div',
      null,
      buatEl('span', { class: 'lbl' }, 'Baris kosong sesudah struk'),
      buatEl(
        'div',
        { class: 'stepper' },
        buatEl(
          'button',
          { type: 'button', id: 'hw-umpan-kurang', 'aria-label': 'Kurangi', title: 'Kurangi', disabled: s.umpan <= UMPAN_MIN, onclick: () => L.aksi.ubahUmpan(-1) },
          buatIkon('minus', 16, 2),
        ),
        buatEl('output', { 'aria-live': 'polite' }, String(s.umpan)),
        buatEl(
          'button',
          { type: 'button', id: 'hw-umpan-tambah', 'aria-label': 'Tambah', title: 'Tambah', disabled: s.umpan >= UMPAN_MAKS, onclick: () => L.aksi.ubahUmpan(1) },
          buatIkon('plus', 16, 2),
        ),
      ),
    ),
    buatEl(
      'div',
      null,
      buatEl('span', { class: 'lbl' }, 'Pisau pemotong'),
      tombolSaklar('hw-pisau', 'Printer punya pisau pemotong', s.pisau, L.aksi.balikPisau),
    ),
  );

  let hasil = null;
  if (L.uji.status === 'kirim') {
    hasil = kotakHasil('', null, 'Mengirim cetak uji…', s.printer);
  } else if (L.uji.status === 'ok') {
    hasil = kotakHasil(
      'ok',
      'check',
      `Terkirim ke ${s.printer}`,
      'Baris angka harus muat satu baris tanpa terpotong.',
      kertasPratinjau(barisUjiLayar(L, jam()).join('\n'), KOLOM_KERTAS[s.kertas]),
    );
  } else if (L.uji.status === 'gagal') {
    hasil = kotakHasil('danger', 'alert', 'Cetak uji gagal', L.uji.pesan);
  }

  return buatEl(
    'div',
    { class: 'hw-bagian' },
    kepalaBagian('printer', 'Printer struk', L.teks.sumberPrinter, cari),
    daftarPrinterLayar(L),
    opsi,
    buatEl(
      'div',
      null,
      tombol({
        teks: 'Cetak uji',
        ikon: 'printer',
        id: 'hw-cetak-uji',
        mati: !adaPrinter(L) || L.uji.status === 'kirim',
        klik: L.aksi.cetakUji,
      }),
    ),
    hasil,
  );
}

/**
 * The barcode scanner (wizard step 3, scanner editor).
 * @param {Layar} L
 * @param {boolean} lewati with the wizard's skip button
 * @returns {HTMLElement}
 */
export function bagianPemindai(L, lewati) {
  const p = statusPemindai;
  let hasil;
  if (p.status === 'ok') {
    hasil = kotakHasil(
      'ok',
      'check',
      'Pemindai terdeteksi',
      buatEl(
        'span',
        { class: 'hw-butir' },
        buatEl('span', null, 'Kode ', buatEl('b', { class: 'num' }, p.kode)),
        buatEl('span', null, p.jenis),
        buatEl('span', null, `${p.ms} ms/karakter`),
        buatEl('span', null, 'Akhiran Enter ✓'),
      ),
    );
  } else if (p.status === 'lambat') {
    hasil = kotakHasil(
      'warn',
      'alert',
      'Terbaca sebagai ketikan tangan',
      `Rata-rata ${p.ms} ms per karakter; pemindai biasanya di bawah 35 ms. Pastikan pemindai tercolok dan memakai mode papan ketik (HID).`,
    );
  } else {
    hasil = buatEl('p', { class: 'muted small' }, 'Menunggu pindaian… Klik kotak di atas, lalu pindai barcode barang apa saja.');
  }
  const keterangan = platformPonsel()
    ? L.teks.ujiPemindai
    : 'Pemindai USB bekerja seperti papan ketik. Aplikasi mengenalinya dari kecepatan ketikan dan Enter di akhir.';
  return buatEl(
    'div',
    { class: 'hw-bagian' },
    kepalaBagian('barcode', 'Pemindai barcode', keterangan),
    buatEl('div', { class: p.status === 'ok' ? 'scanbox ok' : 'scanbox' }, buatIkon('barcode', 22, 1.8), L.pindai),
    hasil,
    lewati
      ? buatEl(
          'div',
          null,
          tombol({ teks: 'Lewati, pemindai belum tersambung', kelas: 'btn sm ghost', id: 'hw-lewati', klik: L.aksi.lewatiPemindai }),
        )
      : null,
  );
}

/**
 * The cash drawer (wizard step 3, drawer editor).
 * @param {Layar} L
 * @returns {HTMLElement}
 */
export function bagianLaci(L) {
  const s = L.salinan;
  let hasil = null;
  if (L.ujiLaci.status === 'kirim') hasil = kotakHasil('', null, 'Mengirim perintah buka laci…');
  else if (L.ujiLaci.status === 'ok') hasil = kotakHasil('ok', 'check', 'Perintah buka laci terkirim', `Lewat ${s.printer}. Laci harus terbuka sekarang.`);
  else if (L.ujiLaci.status === 'gagal') hasil = kotakHasil('danger', 'alert', 'Laci tidak bisa dibuka', L.ujiLaci.pesan);
  return buatEl(
    'div',
    { class: 'hw-bagian' },
    kepalaBagian('inbox', 'Laci uang', 'Laci tersambung ke printer struk (kabel RJ11), jadi dibuka lewat printer.'),
    buatEl(
      'div',
      { class: 'hw-setel' },
      buatEl('div', null, buatEl('b', null, 'Buka laci setiap struk tercetak'), buatEl('div', { class: 'muted small' }, 'Untuk pembayaran tunai dan kembalian.')),
      tombolSaklar('hw-laci-otomatis', 'Buka laci otomatis', s.laci, L.aksi.balikLaci),
    ),
    buatEl(
      'div',
      { class: 'hw-aksi' },
      tombol({
        teks: 'Buka laci uji',
        ikon: 'inbox',
        id: 'hw-laci-uji',
        mati: !adaPrinter(L) || L.ujiLaci.status === 'kirim',
        klik: L.aksi.bukaLaciUji,
      }),
      adaPrinter(L) ? null : buatEl('span', { class: 'muted small' }, 'Pilih printer struk dulu.'),
    ),
    hasil,
  );
}
