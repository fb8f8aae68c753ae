// The device setup screens: the set-up wizard, the device overview and the
// editor dialog of one device, all opened through `bukaPerangkat`. Controls
// change a working copy of this device's settings; the copy reaches storage
// only when the user saves. The printer search and the two tests run one at a
// time; late outcomes never redraw a closed screen.
import { apiGet, ambilTokenPerangkat, jadiError } from './api.js';
import { lebarKertas, simpanLebarKertas } from './cetak.js';
import { bukaDialog, bukaDialogPenuh } from './dialog.js';
import { buatIkon } from './ikon.js';
import { buatEl, isiUlang, kotakHasil } from './kit.js';
import { cetakMentah, daftarPrinter, perluDisiapkan, setelanPerangkat, simpanPerangkat } from './perangkat.js';
import {
  KERTAS_LAYAR,
  UMPAN_MAKS,
  UMPAN_MIN,
  adaPrinter,
  awalBesar,
  bacaInfoTerminal,
  bagianLaci,
  bagianPemindai,
  bagianPlatform,
  bagianPrinter,
  bagianServer,
  kertasLayar,
  kotakIkon,
  masalahLayar,
  pil,
  pilLayar,
  subjudul,
  tombol,
  barisUjiLayar,
  umpanLayar,
} from './perangkat-bagian.js';
import { periksaPembaruan, tombolPembaruan, versiPembaruan } from './pembaruan.js';
import { platformPonsel, teksPlatform } from './platform.js';
import {
  barisPerangkat,
  catatUjiPemindai,
  jamSekarang,
  pantauStatus,
  simpanCatatanUji,
  statusPemindai,
  statusServer,
  ujiKoneksi,
} from './status.js';
import { tampilkanToast } from './toast.js';

/** Milliseconds the terminal request may take. */
const WAKTU_INFO_TERMINAL = 4000;
/** Characters per press below which typing counts as a scanner. */
const BATAS_PEMINDAI_MS = 35;
const PANJANG_PEMINDAI = 4;
/** Gap noted for a code read from a single key press. */
const JEDA_SATU_TEKAN = 999;

/** @typedef {import('./perangkat-bagian.js').Layar} Layar */
/** @typedef {import('./perangkat-bagian.js').InfoTerminal} InfoTerminal */
/** @typedef {'printer' | 'scanner' | 'drawer'} KunciEditor */

/**
 * @typedef {object} EditorTerbuka
 * @property {KunciEditor} kunci
 * @property {HTMLElement} badan
 * @property {() => void} tutup
 */

/**
 * An opening with its screen parts.
 * @typedef {Layar & {
 *   sendiri: boolean,
 *   editor: EditorTerbuka | null,
 *   halaman: { dlg: HTMLDialogElement, close: () => void } | null,
 *   wadah: HTMLElement | null,
 *   tombolUpd: HTMLElement | null,
 *   selesai: () => void,
 * }} LayarBuka
 */

// ---- Terminal info -----------------------------------------------------------

/** @type {InfoTerminal | null} */
let infoDiketahui = null;
/** @type {Promise<InfoTerminal | null> | null} */
let infoBerjalan = null;

/**
 * This device's terminal and its store, asked of the store server once per
 * page: kept once known, asked again after a failure. Without a device token
 * nothing is asked.
 * @returns {Promise<InfoTerminal | null>}
 */
export function infoTerminal() {
  if (infoDiketahui) return Promise.resolve(infoDiketahui);
  if (!ambilTokenPerangkat()) return Promise.resolve(null);
  if (!infoBerjalan) {
    infoBerjalan = (async () => {
      try {
        const info = bacaInfoTerminal(await apiGet('/api/v1/terminals', { auth: false, timeout: WAKTU_INFO_TERMINAL }));
        if (info) infoDiketahui = info;
        return info;
      } catch {
        return null;
      } finally {
        infoBerjalan = null;
      }
    })();
  }
  return infoBerjalan;
}

// ---- Opening -----------------------------------------------------------------

/**
 * Opens the device setup. With a key ("printer", "scanner" or "drawer") that
 * device's editor opens alone; without one the wizard opens while this
 * device is not set up, else the overview.
 * @param {KunciEditor} [kunci]
 * @returns {Promise<boolean>} true when a save happened during this opening
 */
export function bukaPerangkat(kunci) {
  const editor = kunci === 'printer' || kunci === 'scanner' || kunci === 'drawer' ? kunci : null;
  return new Promise((selesai) => {
    const L = buatLayar(editor ? 'overview' : perluDisiapkan() ? 'wizard' : 'overview', !!editor);
    L.selesai = () => {
      if (L.tutup) return;
      L.tutup = true;
      lepas();
      selesai(L.tersimpan);
    };
    const lepas = pantauStatus(() => gambar(L));

    if (editor) {
      bukaEditor(L, editor);
    } else {
      const halaman = buatEl('div', { class: 'hw-page' });
      L.wadah = buatEl('div', { class: 'hw-wrap' });
      halaman.append(L.wadah);
      // The update button tells when an update became known: the server
      // card's version line follows it.
      halaman.addEventListener('pembaruan', () => queueMicrotask(() => gambar(L)));
      L.halaman = bukaDialogPenuh({
        title: L.mode === 'wizard' ? L.teks.siapkan : L.teks.menu,
        isi: halaman,
        onClose: () => L.selesai(),
      });
      gambar(L);
    }

    void infoTerminal().then((info) => {
      if (info) L.info = info;
      gambar(L);
    });
    void ujiKoneksi();
    void jalankan(L, () => cariPrinter(L));
  });
}

/**
 * @param {'wizard' | 'overview'} mode
 * @param {boolean} sendiri a lone editor
 * @returns {LayarBuka}
 */
function buatLayar(mode, sendiri) {
  const s = setelanPerangkat();
  /** @type {LayarBuka} */
  const L = {
    teks: teksPlatform(),
    salinan: {
      printer: s.printer == null ? '' : String(s.printer),
      pisau: !!s.pisau,
      umpan: umpanLayar(s.umpan),
      laci: !!s.laci,
      kertas: kertasLayar(lebarKertas()),
    },
    daftar: { fase: 'idle', nama: null, bawaan: null, pesan: '' },
    uji: { status: 'idle' },
    ujiLaci: { status: 'idle' },
    info: infoDiketahui,
    mode,
    langkah: 1,
    tutup: false,
    tersimpan: false,
    sibuk: false,
    cekSemua: false,
    pindai: kolomPindai(),
    tekanan: [],
    aksi: /** @type {any} */ (null),
    sendiri,
    editor: null,
    halaman: null,
    wadah: null,
    tombolUpd: null,
    selesai: () => {},
  };
  L.pindai.addEventListener('keydown', (e) => tekanPindai(L, e));
  L.aksi = {
    cobaKoneksi: () => void ujiKoneksi(),
    cariUlang: () => void jalankan(L, () => cariPrinter(L)),
    pilihPrinter: (nama) => {
      L.salinan.printer = nama;
      L.uji = { status: 'idle' };
      L.ujiLaci = { status: 'idle' };
      gambar(L);
    },
    aturKertas: (k) => {
      if (KERTAS_LAYAR.includes(k)) L.salinan.kertas = k;
      gambar(L);
    },
    ubahUmpan: (d) => {
      L.salinan.umpan = Math.min(UMPAN_MAKS, Math.max(UMPAN_MIN, L.salinan.umpan + d));
      gambar(L);
    },
    balikPisau: () => {
      L.salinan.pisau = !L.salinan.pisau;
      gambar(L);
    },
    cetakUji: () => {
      if (adaPrinter(L) && L.uji.status !== 'kirim') void jalankan(L, () => cetakUji(L));
    },
    balikLaci: () => {
      L.salinan.laci = !L.salinan.laci;
      gambar(L);
    },
    bukaLaciUji: () => {
      if (adaPrinter(L) && L.ujiLaci.status !== 'kirim') void jalankan(L, () => ujiLaci(L));
    },
    lewatiPemindai: () => {
      L.langkah = 4;
      gambar(L);
    },
  };
  return L;
}

const PETUNJUK_PINDAI = 'Pindai barcode apa saja di sini';

/**
 * The scanner test field. Its hint's length (`--huruf`) lets the stylesheet
 * size the hint to fit the field.
 * @returns {HTMLInputElement}
 */
function kolomPindai() {
  const f = /** @type {HTMLInputElement} */ (
    buatEl('input', {
      id: 'hw-scan',
      class: 'scan-f',
      type: 'text',
      autocomplete: 'off',
      autocapitalize: 'off',
      spellcheck: 'false',
      placeholder: PETUNJUK_PINDAI,
      'aria-label': 'Uji pemindai barcode',
    })
  );
  f.style.setProperty('--huruf', String(Array.from(PETUNJUK_PINDAI).length));
  return f;
}

// ---- Runner and actions --------------------------------------------------------

/**
 * Runs one action at a time: a request while another runs, or after the
 * screen has closed, is ignored.
 * @param {LayarBuka} L
 * @param {() => Promise<void>} aksi
 */
async function jalankan(L, aksi) {
  if (L.sibuk || L.tutup) return;
  L.sibuk = true;
  try {
    await aksi();
  } catch (e) {
    if (!L.tutup) tampilkanToast(jadiError(e).message, 'err');
  } finally {
    L.sibuk = false;
    gambar(L);
  }
}

/**
 * Asks the shell for the installed printers. An outcome that arrives after
 * the screen has closed is dropped.
 * @param {LayarBuka} L
 */
async function cariPrinter(L) {
  L.daftar = { ...L.daftar, fase: 'cek' };
  gambar(L);
  try {
    const jawab = await daftarPrinter();
    if (L.tutup) return;
    L.daftar = {
      fase: 'ok',
      nama: Array.isArray(jawab?.printers) ? jawab.printers.map((n) => (n == null ? '' : String(n))) : [],
      bawaan: typeof jawab?.bawaan === 'string' ? jawab.bawaan : null,
      pesan: '',
    };
  } catch (e) {
    if (L.tutup) return;
    L.daftar = { ...L.daftar, fase: 'gagal', pesan: jadiError(e).message };
  }
  gambar(L);
}

/**
 * Sends the test print to the working copy's printer, never with a drawer
 * pulse. Its outcome is noted for the login screen; it is shown only while
 * no other printer has been chosen since.
 * @param {LayarBuka} L
 */
async function cetakUji(L) {
  const { printer, pisau, umpan } = L.salinan;
  const kirim = { status: /** @type {const} */ ('kirim') };
  L.uji = kirim;
  gambar(L);
  const baris = barisUjiLayar(L, jamSekarang());
  try {
    await cetakMentah(baris, { printer, pisau, umpan, laci: false });
    simpanCatatanUji('printer', `Terkirim ${jamSekarang()}`);
    if (L.uji === kirim) L.uji = { status: 'ok' };
  } catch (e) {
    const pesan = jadiError(e).message;
    simpanCatatanUji('printer', `Gagal: ${pesan}`);
    if (L.uji === kirim) L.uji = { status: 'gagal', pesan };
  }
  gambar(L);
}

/**
 * Sends the drawer pulse alone (no lines, no feed, no cut).
 * @param {LayarBuka} L
 */
async function ujiLaci(L) {
  const kirim = { status: /** @type {const} */ ('kirim') };
  L.ujiLaci = kirim;
  gambar(L);
  try {
    await cetakMentah([], { printer: L.salinan.printer, umpan: 0, pisau: false, laci: true });
    simpanCatatanUji('laci', `Pulsa terkirim ${jamSekarang()}`);
    if (L.ujiLaci === kirim) L.ujiLaci = { status: 'ok' };
  } catch (e) {
    const pesan = jadiError(e).message;
    simpanCatatanUji('laci', `Gagal: ${pesan}`);
    if (L.ujiLaci === kirim) L.ujiLaci = { status: 'gagal', pesan };
  }
  gambar(L);
}

/** @returns {number} a monotonic clock in ms */
const jamMonoton = () => globalThis.performance?.now?.() ?? Date.now();

/**
 * A key press in the scanner field. A scanner types its code fast and ends
 * it with Enter; the mean gap between the key presses tells it from hand
 * typing.
 * @param {LayarBuka} L
 * @param {KeyboardEvent} e
 */
function tekanPindai(L, e) {
  const f = L.pindai;
  if (typeof e.key === 'string' && e.key.length === 1) {
    if (f.value === '') L.tekanan = [];
    L.tekanan.push(jamMonoton());
  }
  if (e.key !== 'Enter') return;
  e.preventDefault();
  const kode = f.value.trim();
  const t = L.tekanan;
  const jeda = t.length >= 2 ? (t[t.length - 1] - t[0]) / (t.length - 1) : JEDA_SATU_TEKAN;
  L.tekanan = [];
  f.value = '';
  if (kode === '') return;
  const ms = Math.round(jeda);
  simpanCatatanUji('pemindai', `${kode} · ${ms} ms/karakter`);
  catatUjiPemindai(kode, ms, kode.length >= PANJANG_PEMINDAI && ms < BATAS_PEMINDAI_MS);
}

/**
 * Stores the working copy as this device's settings and marks the device
 * as set up.
 * @param {LayarBuka} L
 */
function simpan(L) {
  const { printer, pisau, umpan, laci, kertas } = L.salinan;
  simpanPerangkat({ disiapkan: true, printer, pisau, umpan, laci });
  simpanLebarKertas(kertas);
  L.tersimpan = true;
}

/**
 * Runs "Cek semua": the server check and a printer search together, the
 * search outside the runner.
 * @param {LayarBuka} L
 */
async function cekSemua(L) {
  if (L.cekSemua) return;
  L.cekSemua = true;
  gambar(L);
  await Promise.all([ujiKoneksi(), cariPrinter(L)]);
  L.cekSemua = false;
  gambar(L);
}

// ---- Drawing -------------------------------------------------------------------

/**
 * Rebuilds what is open from the current states. The focused element is
 * found again by its id, and the scanner field takes the focus whenever it
 * is shown.
 * @param {LayarBuka} L
 */
function gambar(L) {
  if (L.tutup) return;
  const aktif = document.activeElement;
  const id = aktif && aktif !== document.body ? aktif.id : '';
  if (!L.sendiri && L.wadah) {
    L.wadah.className = L.mode === 'wizard' ? 'hw-wrap narrow' : 'hw-wrap';
    isiUlang(L.wadah, L.mode === 'wizard' ? wizard(L) : ikhtisar(L));
  }
  if (L.editor) isiUlang(L.editor.badan, badanEditor(L, L.editor.kunci));
  if (id && document.activeElement !== aktif) document.getElementById(id)?.focus();
  fokusPindai(L);
}

/** @param {LayarBuka} L */
function fokusPindai(L) {
  if (platformPonsel() || !L.pindai.isConnected) return;
  if (document.activeElement !== L.pindai) L.pindai.focus();
}

/**
 * @param {string} judul
 * @param {string} sub
 * @param {Node[]} depan nodes before the title
 * @param {Node | null} [kanan]
 */
function kepalaHalaman(judul, sub, depan, kanan = null) {
  return buatEl('div', { class: 'hw-head' }, depan, buatEl('div', null, buatEl('h1', null, judul), buatEl('p', { class: 'muted' }, sub)), kanan);
}

// ---- Wizard --------------------------------------------------------------------

const LANGKAH = Object.freeze(['Koneksi', 'Printer', 'Pemindai & laci', 'Selesai']);

/** @param {LayarBuka} L @returns {boolean} whether "Lanjut" may go on */
function bolehLanjut(L) {
  if (L.sibuk) return false;
  if (L.langkah === 1) return statusServer.status === 'ok';
  if (L.langkah === 2) return adaPrinter(L) || platformPonsel();
  return L.langkah === 3;
}

/** @param {LayarBuka} L */
function lanjut(L) {
  if (!bolehLanjut(L)) return;
  L.langkah += 1;
  gambar(L);
}

/** @param {LayarBuka} L */
function kembali(L) {
  if (L.sibuk || L.langkah < 2 || L.langkah > 3) return;
  L.langkah -= 1;
  gambar(L);
}

/** @param {LayarBuka} L */
function keLayarMasuk(L) {
  if (L.sibuk || L.tutup) return;
  simpan(L);
  L.halaman?.close();
  tampilkanToast(`${awalBesar(L.teks.ini)} siap dipakai`);
  void periksaPembaruan();
}

/** @param {number} aktif */
export function barLangkah(aktif) {
  /** @type {Node[]} */
  const isi = [];
  LANGKAH.forEach((nama, i) => {
    const n = i + 1;
    if (i > 0) isi.push(buatEl('span', { class: 'stepline', 'aria-hidden': 'true' }));
    isi.push(
      buatEl(
        'div',
        { class: n < aktif ? 'step done' : n === aktif ? 'step on' : 'step', 'aria-current': n === aktif ? 'step' : null },
        buatEl('span', { class: 'num' }, n < aktif ? buatIkon('check', 14, 2.6) : String(n)),
        buatEl('span', { class: 'lbl' }, nama),
      ),
    );
  });
  return buatEl('div', { class: 'steps' }, isi);
}

/** @param {LayarBuka} L */
function ringkasanSelesai(L) {
  const masalah = masalahLayar(L);
  const pils = pilLayar(L);
  const s = L.salinan;
  const p = statusPemindai;
  /** @type {Record<string, string>} */
  const rincian = {
    server: L.info?.toko || (statusServer.status === 'ok' ? `${statusServer.ms} ms` : 'Belum terhubung'),
    printer: adaPrinter(L) ? `${s.printer} · ${s.kertas} mm` : 'Belum dipilih',
    scanner: p.status === 'ok' ? `${p.jenis} · ${p.ms} ms/karakter` : 'Bisa diuji nanti dari layar masuk',
    drawer: adaPrinter(L) ? `Lewat ${s.printer}` : 'Tersambung ke printer struk',
  };
  return buatEl(
    'div',
    { class: 'hw-bagian' },
    buatEl(
      'div',
      { class: 'hw-sec' },
      kotakIkon('check', 'ok'),
      buatEl(
        'div',
        null,
        buatEl('h3', null, `${awalBesar(L.teks.ini)} siap dipakai`),
        buatEl(
          'p',
          null,
          masalah.length > 0
            ? `Masih ada yang perlu dicek: ${masalah.join(', ')}.`
            : `Setelan tersimpan di ${L.teks.ini}. Kasir tinggal masuk dan membuka shift.`,
        ),
      ),
    ),
    buatEl(
      'div',
      { class: 'hw-rows' },
      barisPerangkat.map(([kunci, judul, ikon]) => {
        const [level, teks] = pils[kunci];
        return buatEl(
          'div',
          { class: 'hw-row', 'data-perangkat': kunci },
          kotakIkon(ikon, level, true),
          buatEl('div', null, buatEl('b', null, judul), buatEl('div', { class: 'muted small' }, rincian[kunci])),
          pil(level, teks),
        );
      }),
    ),
  );
}

/** @param {LayarBuka} L */
function wizard(L) {
  const n = L.langkah;
  let isi;
  if (n === 1) isi = bagianServer(L);
  else if (n === 2) isi = bagianPrinter(L, jamSekarang);
  else if (n === 3) isi = [bagianPemindai(L, true), buatEl('hr', { class: 'hw-pisah' }), bagianLaci(L)];
  else isi = ringkasanSelesai(L);

  let kiri = buatEl('span');
  if (n === 1) kiri = tombol({ teks: 'Nanti saja', kelas: 'btn ghost', id: 'hw-nanti', klik: () => L.halaman?.close() });
  else if (n <= 3) kiri = tombol({ teks: 'Kembali', ikon: 'left', id: 'hw-kembali', mati: L.sibuk, klik: () => kembali(L) });
  const kanan =
    n <= 3
      ? tombol({ teks: 'Lanjut', kelas: 'btn primary', ikonKanan: 'right', id: 'hw-lanjut', mati: !bolehLanjut(L), klik: () => lanjut(L) })
      : tombol({ teks: 'Ke layar masuk', kelas: 'btn primary', ikonKanan: 'right', id: 'hw-masuk', mati: L.sibuk, klik: () => keLayarMasuk(L) });

  return [
    kepalaHalaman(L.teks.siapkan, [subjudul(L), `cukup sekali untuk ${L.teks.jenis} baru`].filter(Boolean).join(' · '), [
      buatEl('div', { class: 'mark' }, buatIkon('bag', 22, 2)),
    ]),
    barLangkah(n),
    buatEl('div', { class: 'card hw-card', 'data-langkah': String(n) }, isi),
    buatEl('div', { class: 'hw-foot' }, kiri, kanan),
  ];
}

// ---- Overview ------------------------------------------------------------------

/**
 * One device card.
 * @param {object} o
 * @param {string} o.kunci
 * @param {string} o.judul
 * @param {string} o.ikon
 * @param {import('./status.js').Pill} o.pill
 * @param {boolean} o.menguji the card's test runs
 * @param {Array<import('./kit.js').Anak>} o.baris
 * @param {[string, string] | null} o.ujiBaris level and text of the test line
 * @param {HTMLElement} o.uji the test button
 * @param {HTMLElement} o.kedua "Ubah" or the update button
 */
function kartu({ kunci, judul, ikon, pill, menguji, baris, ujiBaris, uji, kedua }) {
  const [level, teks] = menguji ? ['accent', 'Menguji…'] : pill;
  return buatEl(
    'div',
    { class: level === 'danger' ? 'card hw-dcard bad' : 'card hw-dcard', 'data-perangkat': kunci },
    buatEl('div', { class: 'hw-dkepala' }, kotakIkon(ikon, /** @type {any} */ (level)), buatEl('b', null, judul), pil(/** @type {any} */ (level), teks)),
    buatEl(
      'div',
      { class: 'hw-lines' },
      baris.map((b, i) => buatEl('div', { class: i === 0 ? null : 'muted small' }, b)),
    ),
    ujiBaris ? buatEl('div', { class: `hw-uji ${ujiBaris[0]}` }, ujiBaris[1]) : null,
    buatEl('div', { class: 'hw-aksi' }, uji, kedua),
  );
}

/** @param {LayarBuka} L @param {KunciEditor} kunci */
function tombolUbah(L, kunci) {
  return tombol({ teks: 'Ubah', ikon: 'edit', id: `hw-ubah-${kunci}`, klik: () => bukaEditor(L, kunci) });
}

/** @param {LayarBuka} L */
function ikhtisar(L) {
  const masalah = masalahLayar(L);
  const pils = pilLayar(L);
  const s = L.salinan;
  const p = statusPemindai;
  const memeriksa = statusServer.status === 'checking';
  const versiBaru = versiPembaruan();
  if (!L.tombolUpd) L.tombolUpd = tombolPembaruan('upd');

  /** @type {Record<string, HTMLElement>} */
  const kartuDari = {
    server: kartu({
      kunci: 'server',
      judul: 'Server toko',
      ikon: 'server',
      pill: pils.server,
      menguji: memeriksa,
      baris: [
        L.info?.toko || 'Server toko',
        statusServer.status === 'ok' ? `${statusServer.ms} ms · terakhir dicek ${statusServer.at}` : 'Belum terhubung',
        `Aplikasi ${bagianPlatform(L)}${versiBaru ? ` · ${versiBaru} tersedia` : ' · terbaru'}`,
      ],
      ujiBaris: null,
      uji: tombol({ teks: 'Tes koneksi', ikon: 'refresh', id: 'hw-tes-koneksi', putar: memeriksa, mati: memeriksa, klik: () => void ujiKoneksi() }),
      kedua: L.tombolUpd,
    }),
    printer: kartu({
      kunci: 'printer',
      judul: 'Printer struk',
      ikon: 'printer',
      pill: pils.printer,
      menguji: L.uji.status === 'kirim',
      baris: adaPrinter(L)
        ? [s.printer, `kertas ${s.kertas} mm · umpan ${s.umpan} baris`, s.pisau ? 'Dengan pisau pemotong' : 'Tanpa pisau, struk disobek']
        : ['Belum dipilih'],
      ujiBaris:
        L.uji.status === 'ok' ? ['ok', 'Cetak uji terkirim.'] : L.uji.status === 'gagal' ? ['danger', 'Cetak uji gagal: printer tidak siap.'] : null,
      uji: tombol({
        teks: 'Cetak uji',
        ikon: 'printer',
        id: 'hw-k-cetak-uji',
        putar: L.uji.status === 'kirim',
        mati: L.uji.status === 'kirim' || !adaPrinter(L),
        klik: L.aksi.cetakUji,
      }),
      kedua: tombolUbah(L, 'printer'),
    }),
    scanner: kartu({
      kunci: 'scanner',
      judul: 'Pemindai barcode',
      ikon: 'barcode',
      pill: pils.scanner,
      menguji: false,
      baris:
        p.status === 'ok'
          ? [['Terakhir: ', buatEl('span', { class: 'num' }, p.kode)], `${p.jenis} · ${p.ms} ms/karakter`]
          : ['Belum ada pindaian yang terdeteksi', 'Mode papan ketik (HID)'],
      ujiBaris: null,
      uji: tombol({ teks: 'Uji pindai', ikon: 'barcode', id: 'hw-k-uji-pindai', klik: () => bukaEditor(L, 'scanner') }),
      kedua: tombolUbah(L, 'scanner'),
    }),
    drawer: kartu({
      kunci: 'drawer',
      judul: 'Laci uang',
      ikon: 'inbox',
      pill: pils.drawer,
      menguji: L.ujiLaci.status === 'kirim',
      baris: [adaPrinter(L) ? `Lewat ${s.printer}` : 'Butuh printer struk', s.laci ? 'Terbuka otomatis saat struk tercetak' : 'Dibuka manual'],
      ujiBaris:
        L.ujiLaci.status === 'ok'
          ? ['ok', 'Perintah buka laci terkirim.']
          : L.ujiLaci.status === 'gagal'
            ? ['danger', 'Laci tidak bisa dibuka: printer tidak siap.']
            : null,
      uji: tombol({
        teks: 'Buka laci uji',
        ikon: 'inbox',
        id: 'hw-k-laci-uji',
        putar: L.ujiLaci.status === 'kirim',
        mati: L.ujiLaci.status === 'kirim' || !adaPrinter(L),
        klik: L.aksi.bukaLaciUji,
      }),
      kedua: tombolUbah(L, 'drawer'),
    }),
  };

  const kembaliBtn = buatEl(
    'button',
    { type: 'button', class: 'btn ghost', id: 'hw-tutup', 'aria-label': 'Kembali', title: 'Kembali', onclick: () => L.halaman?.close() },
    buatIkon('left', 18, 2),
  );
  const cek = tombol({ teks: 'Cek semua', ikon: 'refresh', id: 'hw-cek-semua', putar: L.cekSemua, mati: L.cekSemua, klik: () => void cekSemua(L) });

  return [
    kepalaHalaman(L.teks.menu, [subjudul(L), `berlaku untuk ${L.teks.ini} saja`].filter(Boolean).join(' · '), [kembaliBtn], cek),
    masalah.length > 0
      ? kotakHasil('danger', 'alert', 'Perlu dicek sebelum jualan', masalah.join(' · '))
      : kotakHasil('ok', 'check', 'Semua perangkat siap', 'Server terhubung dan printer struk siap mencetak.'),
    buatEl('div', { class: 'hw-grid' }, barisPerangkat.map(([kunci]) => kartuDari[kunci])),
    buatEl(
      'div',
      { class: 'hw-foot' },
      tombol({
        teks: 'Jalankan panduan dari awal',
        ikon: 'refresh',
        kelas: 'btn sm ghost',
        id: 'hw-panduan',
        klik: () => {
          L.mode = 'wizard';
          L.langkah = 1;
          L.halaman?.dlg.setAttribute('aria-label', L.teks.siapkan);
          gambar(L);
        },
      }),
      buatEl('span', { class: 'muted small' }, `Setelan disimpan di ${L.teks.ini}, tidak ikut akun.`),
    ),
  ];
}

// ---- Editor --------------------------------------------------------------------

/** @type {Record<KunciEditor, string>} */
const JUDUL_EDITOR = { printer: 'Ubah printer struk', scanner: 'Uji pemindai barcode', drawer: 'Ubah laci uang' };

/** @param {LayarBuka} L @param {KunciEditor} kunci */
function badanEditor(L, kunci) {
  if (kunci === 'printer') return bagianPrinter(L, jamSekarang);
  if (kunci === 'scanner') return bagianPemindai(L, false);
  return bagianLaci(L);
}

/**
 * Opens the editor dialog of one device. "Simpan" stores the working copy;
 * every other way of closing, except the scanner's "Selesai", puts the
 * working copy back as it was.
 * @param {LayarBuka} L
 * @param {KunciEditor} kunci
 */
function bukaEditor(L, kunci) {
  if (L.editor || L.tutup) return;
  const awal = { ...L.salinan };
  /** @type {'batal' | 'simpan' | 'selesai'} */
  let akhir = 'batal';
  const badan = buatEl('div', { class: 'hw-ed' });
  /** @type {EditorTerbuka} */
  const ed = { kunci, badan, tutup: () => {} };
  L.editor = ed;
  isiUlang(badan, badanEditor(L, kunci));

  const utama =
    kunci === 'scanner'
      ? tombol({ teks: 'Selesai', kelas: 'btn primary', ikon: 'check', klik: () => ((akhir = 'selesai'), ed.tutup()) })
      : tombol({
          teks: 'Simpan',
          kelas: 'btn primary',
          ikon: 'check',
          klik: () => {
            simpan(L);
            akhir = 'simpan';
            ed.tutup();
          },
        });
  const { close } = bukaDialog({
    title: JUDUL_EDITOR[kunci],
    size: 'mid',
    body: badan,
    foot: [buatEl('span', { class: 'muted' }, `Berlaku untuk ${L.teks.ini} saja.`), tombol({ teks: 'Batal', klik: () => ed.tutup() }), utama],
    onClose: () => {
      if (akhir === 'batal') Object.assign(L.salinan, awal);
      L.editor = null;
      if (L.sendiri) L.selesai();
      else gambar(L);
      if (akhir === 'simpan') tampilkanToast(`Setelan ${L.teks.ini} disimpan`);
    },
  });
  ed.tutup = close;
  fokusPindai(L);
}
