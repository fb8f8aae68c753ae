// The single way out for receipts and shift recaps: the paper width of this
// device and of the store, raw printing through the shell's printer or the
// print dialog on a sheet sized to the paper, the receipt thumbnail with its
// enlarged preview, and downloads.
import { jadiError } from './api.js';
import { bukaDialog } from './dialog.js';
import { buatIkon } from './ikon.js';
import { buatEl, kosongkan } from './kit.js';
import { cetakMentah, setelanPerangkat, umpanTersimpan } from './perangkat.js';
import { diAplikasi, teksPlatform } from './platform.js';
import { ambilLokal, simpanLokal } from './simpan.js';
import { KOLOM_KERTAS, barisRekapShift, barisStruk, umpanToko } from './struk.js';
import { tataMobile } from './tata.js';
import { tampilkanToast } from './toast.js';


export const KUNCI_LEBAR_KERTAS = 'qjt-lebar-kertas';
export const LEBAR_KERTAS_CADANGAN = 80;
export const PESAN_LEBAR_KERTAS = 'Lebar kertas harus 58, 80, atau 88 mm';
/** Milliseconds a download's object address is kept before it is released. */
export const LAMA_ALAMAT_UNDUHAN = 10000;
/** The text of the print sheet is this much narrower than the paper, in mm. */
const SISI_KERTAS = 8;

/** @type {number | null} */
let kertasToko = null;

/**
 * A paper width read as a number, or null when it is none of the widths.
 * @param {unknown} nilai
 * @returns {number | null}
 */
function bacaLebar(nilai) {
  if (nilai == null || nilai === '' || typeof nilai === 'symbol') return null;
  const n = Number(nilai);
  return Object.prototype.hasOwnProperty.call(KOLOM_KERTAS, n) ? n : null;
}

/** @returns {number} this device's paper width when stored, else the store's, else 80 */
export function lebarKertas() {
  return bacaLebar(ambilLokal(KUNCI_LEBAR_KERTAS)) ?? kertasToko ?? LEBAR_KERTAS_CADANGAN;
}

/**
 * Sets the store's default paper width (the tenant's `receipt_paper`); a
 * value that is no paper width clears it.
 * @param {unknown} nilai
 */
export function aturKertasToko(nilai) {
  kertasToko = bacaLebar(nilai);
}

/**
 * Stores this device's paper width.
 * @param {number | string} lebar 58, 80 or 88, as a number or as that text
 * @returns {number} the width
 */
export function simpanLebarKertas(lebar) {
  const sah = typeof lebar === 'number' || (typeof lebar === 'string' && /^(58|80|88)$/.test(lebar));
  const n = sah ? bacaLebar(lebar) : null;
  if (n === null) throw new Error(PESAN_LEBAR_KERTAS);
  simpanLokal(KUNCI_LEBAR_KERTAS, String(n));
  return n;
}

/** @param {unknown} lebar @returns {number} the width, an unknown one counting as 80 */
const lebarSah = (lebar) => bacaLebar(lebar) ?? LEBAR_KERTAS_CADANGAN;

/**
 * @param {number} [lebar] paper width in mm (default: `lebarKertas` ())
 * @returns {number} its column count
 */
export function kolomKertas(lebar = lebarKertas()) {
  return KOLOM_KERTAS[lebarSah(lebar)];
}

/**
 * The receipt as text: its lines joined by line feeds.
 * @param {import('./struk.js').Sale} sale
 * @param {import('./struk.js').ReceiptContext} context
 * @param {number} [kolom]
 * @returns {string}
 */
export function teksStruk(sale, context, kolom = kolomKertas()) {
  return barisStruk(sale, context, kolom).join('\n');
}

/**
 * Prints a receipt. Returns at once; the outcome reaches the user as a toast
 * or the print dialog.
 * @param {import('./struk.js').Sale} sale
 * @param {import('./struk.js').ReceiptContext} context
 * @param {number} [lebar] paper width in mm
 */
export function cetakStruk(sale, context, lebar = lebarKertas()) {
  const w = lebarSah(lebar);
  kirimCetak(() => barisStruk(sale, context, KOLOM_KERTAS[w]), w, umpanToko(context));
}

/**
 * Prints a shift recap the same way as `cetakStruk`.
 * @param {import('./struk.js').Shift} shift
 * @param {import('./struk.js').ReceiptContext} context
 * @param {import('./struk.js').ShiftRecap} recap
 * @param {number} [lebar] paper width in mm
 */
export function cetakRekapShift(shift, context, recap, lebar = lebarKertas()) {
  const w = lebarSah(lebar);
  kirimCetak(() => barisRekapShift(shift, context, recap, KOLOM_KERTAS[w]), w, umpanToko(context));
}

/**
 * The dispatch. Inside the shell with a chosen printer the lines go out raw,
 * with the store's feed only while this device has stored no feed of its
 * own; a failure is one error toast and nothing else. Inside the shell
 * without a printer the user is told where to choose one, and the print
 * dialog opens. In a browser the print dialog opens.
 * @param {() => string[]} buatBaris
 * @param {number} lebar
 * @param {number | null} umpanDariToko
 */
function kirimCetak(buatBaris, lebar, umpanDariToko) {
  if (diAplikasi()) {
    const printer = setelanPerangkat().printer;
    if (printer != null && String(printer) !== '') {
      const overrides = umpanDariToko != null && !umpanTersimpan() ? { umpan: umpanDariToko } : {};
      cetakMentah(buatBaris(), overrides).catch((e) => {
        tampilkanToast(`Struk tidak tercetak: ${jadiError(e).message}`, 'err');
      });
      return;
    }
    tampilkanToast(`Printer struk belum dipilih. Buka menu profil \u203a ${teksPlatform().menu}.`, 'err');
  }
  cetakBrowser(buatBaris().join('\n'), lebar);
}

/**
 * The rule that sizes the printed page to the paper.
 * @param {number} lebar
 * @returns {string}
 */
function aturanHalaman(lebar) {
  return `@media print{ @page{ size:${lebar}mm auto; margin:3mm } }`;
}

/**
 * Puts the text on the print sheet, sizes the page and the font to the
 * paper and opens the print dialog. The sheet keeps the text until the next
 * print.
 * @param {string} teks
 * @param {number} lebar
 */
function cetakBrowser(teks, lebar) {
  let area = document.getElementById('print-area');
  if (!area) {
    area = buatEl('div', { id: 'print-area' });
    document.body.append(area);
  }
  const pre = buatEl('pre', { class: 'struk' });
  pre.textContent = teks;
  kosongkan(area).append(pre);

  let gaya = document.getElementById('gaya-kertas');
  if (!gaya) {
    gaya = buatEl('style', { id: 'gaya-kertas' });
    document.head.append(gaya);
  }
  gaya.textContent = aturanHalaman(lebar);

  sesuaikanHuruf(pre, KOLOM_KERTAS[lebar], lebar - SISI_KERTAS);
  globalThis.print();
}

/**
 * Sets the font size so that `kolom` characters span `mm` millimetres,
 * measured in the element's own font family. When the font cannot be
 * measured the font size is left alone.
 * @param {HTMLElement} el
 * @param {number} kolom
 * @param {number} mm
 */
function sesuaikanHuruf(el, kolom, mm) {
  const ukur = buatEl('pre', { 'aria-hidden': 'true' });
  Object.assign(ukur.style, {
    position: 'absolute',
    visibility: 'hidden',
    left: '-10000px',
    top: '0',
    whiteSpace: 'pre',
    margin: '0',
    padding: '0',
    border: '0',
    fontSize: '100px',
    fontFamily: getComputedStyle(el).fontFamily,
  });
  ukur.textContent = 'M'.repeat(kolom);
  document.body.append(ukur);
  const lebar = ukur.getBoundingClientRect().width;
  ukur.remove();
  const perPiksel = lebar / 100;
  if (!perPiksel) return;
  el.style.fontSize = `${((mm / 25.4) * 96 / perPiksel).toFixed(3)}px`;
}

/**
 * Downloads a block of data under a file name. The object address is
 * released 10 s later.
 * @param {string} nama
 * @param {Blob} data
 */
export function unduhBerkas(nama, data) {
  const alamat = URL.createObjectURL(data);
  const a = buatEl('a', { href: alamat, download: nama });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(alamat), LAMA_ALAMAT_UNDUHAN);
}

/**
 * Saves the receipt text at the current width as "<receipt_no>.txt".
 * @param {import('./struk.js').Sale} sale
 * @param {import('./struk.js').ReceiptContext} context
 */
export function unduhStruk(sale, context) {
  const data = new Blob([teksStruk(sale, context)], { type: 'text/plain;charset=utf-8' });
  unduhBerkas(`${sale?.receipt_no ?? ''}.txt`, data);
}

/**
 * @typedef {object} OpsiPratinjau
 * @property {string} nomor the receipt number
 * @property {(kolom: number) => string} teks the receipt text for a column count
 * @property {() => void} [cetak] prints the receipt again
 * @property {() => void} [whatsapp] shares the receipt
 */

/**
 * The paper view of a receipt text.
 * @param {string} teks
 * @param {number} kolom
 * @returns {HTMLElement}
 */
export function kertasPratinjau(teks, kolom) {
  const pre = buatEl('pre');
  pre.textContent = teks;
  const kertas = buatEl('div', { class: 'paper' }, pre);
  kertas.style.setProperty('--cols', String(kolom));
  kertas.style.width = 'max-content';
  kertas.style.maxWidth = 'none';
  return buatEl('div', { class: 'rcpt-wrap' }, kertas);
}

/**
 * The enlarged receipt. In the mobile layout the body's paddings put the
 * receipt in the visual middle between the heading and footer rows; they
 * follow window resizes while the dialog is open.
 * @param {OpsiPratinjau} opsi
 * @returns {{ dlg: HTMLDialogElement, close: () => void }}
 */
function dialogStruk({ nomor, teks, cetak, whatsapp }) {
  const lebar = lebarKertas();
  const kolom = kolomKertas(lebar);
  const judul = `Struk ${nomor}`;
  const kepala = buatEl(
    'div',
    { class: 'rcpt-kepala' },
    buatEl('h2', { class: 'dtitle' }, judul),
    buatEl('div', { class: 'muted small' }, `Kertas ${lebar} mm · ${kolom} kolom`),
  );
  /** @type {() => void} */
  let tutup = () => {};
  /** @type {HTMLDialogElement | null} */
  let dlgEl = null;
  let bingkai = 0;

  const aturJarak = () => {
    const body = /** @type {HTMLElement | null} */ (dlgEl?.querySelector('.dbody'));
    if (!body) return;
    if (!tataMobile()) {
      body.style.paddingTop = '';
      body.style.paddingBottom = '';
      return;
    }
    const head = dlgEl.querySelector('.dhead')?.getBoundingClientRect().height ?? 0;
    const foot = dlgEl.querySelector('.dfoot')?.getBoundingClientRect().height ?? 0;
    body.style.paddingTop = `${12 + Math.max(0, foot - head)}px`;
    body.style.paddingBottom = `${12 + Math.max(0, head - foot)}px`;
  };
  const diubah = () => {
    cancelAnimationFrame(bingkai);
    bingkai = requestAnimationFrame(aturJarak);
  };

  const { dlg, close } = bukaDialog({
    title: judul,
    kepala,
    size: 'wide',
    penuh: true,
    bodyKelas: 'rcpt-full',
    body: kertasPratinjau(teks(kolom), kolom),
    foot: [
      cetak
        ? buatEl('button', { type: 'button', class: 'btn', onclick: () => cetak() }, buatIkon('printer'), 'Cetak ulang')
        : null,
      whatsapp
        ? buatEl('button', { type: 'button', class: 'btn', onclick: () => whatsapp() }, buatIkon('chat'), 'WhatsApp')
        : null,
      buatEl('span', { class: 'celah' }),
      buatEl('button', { type: 'button', class: 'btn primary', onclick: () => tutup() }, 'Tutup'),
    ],
    onClose: () => {
      globalThis.removeEventListener('resize', diubah);
      cancelAnimationFrame(bingkai);
    },
  });
  dlgEl = dlg;
  tutup = close;
  aturJarak();
  globalThis.addEventListener('resize', diubah);
  return { dlg, close };
}

/**
 * The receipt thumbnail: a button with the paper view at this device's
 * columns that opens the enlarged receipt.
 * @param {OpsiPratinjau} opsi
 * @returns {HTMLElement}
 */
export function pratinjauStruk(opsi) {
  const kolom = kolomKertas();
  return buatEl(
    'button',
    { type: 'button', class: 'rcpt-zoom', 'aria-label': `Perbesar struk ${opsi.nomor}`, onclick: () => dialogStruk(opsi) },
    kertasPratinjau(opsi.teks(kolom), kolom),
    buatEl('span', { class: 'rcpt-hint' }, buatIkon('search', 14), 'Perbesar'),
  );
}
