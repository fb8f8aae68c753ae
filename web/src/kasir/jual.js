// State of the sale screen that lives beyond one drawing: the busy flag, the
// live cart, the sign-in record and the open shift, with holding the cart and
// what the update button of the screen's header needs from them.
import { apiPost, buatEl, bukaDialog, buatIkon, jadiError, tampilkanToast } from '../pil/index.js';

/**
 * The live cart. The update prompt reads only the number of its lines; a
 * held cart keeps these keys as they stand.
 * @typedef {object} Keranjang
 * @property {any[]} lines
 * @property {string | number | null} [customerId]
 * @property {any} [discount]
 * @property {string | number | null} [discountId]
 * @property {string | number | null} [approvalId]
 */

/**
 * The sign-in record of the running sale screen; of it this module reads the
 * till's name and code.
 * @typedef {{ terminal?: { name?: string, code?: string } | null } & Record<string, any>} SesiKasir
 */

export const JUDUL_TUNDA = 'Tunda transaksi';
export const NAMA_TUNDA_BAWAAN = 'Ditunda dari kasir';
export const PESAN_TUNGGU_SIMPAN = 'Tunggu transaksi selesai tersimpan.';
export const PESAN_KERANJANG_ISI = 'Selesaikan, tunda, atau hapus barang dalam keranjang sebelum memperbarui aplikasi.';

/** true while a sale is being saved or another cart or shift action runs */
export let sibuk = false;
/** @type {Keranjang} */
export let keranjang = { lines: [] };
/** @type {SesiKasir | null} the running sale screen's sign-in record */
export let sesiKasir = null;
/** @type {Record<string, any> | null} the open shift, or null */
export let shiftAktif = null;

/** @param {boolean} nilai */
export function aturSibuk(nilai) {
  sibuk = nilai === true;
}

/** @param {Keranjang} baru */
export function aturKeranjang(baru) {
  keranjang = baru && Array.isArray(baru.lines) ? baru : { ...baru, lines: [] };
}

/** @param {SesiKasir | null} sesi */
export function aturSesiKasir(sesi) {
  sesiKasir = sesi ?? null;
}

/** @param {Record<string, any> | null} shift */
export function aturShiftAktif(shift) {
  shiftAktif = shift ?? null;
}

/** Empties the live cart in place: no lines, no customer, no discount. */
export function kosongkanKeranjang() {
  for (const kunci of Object.keys(keranjang)) delete keranjang[kunci];
  keranjang.lines = [];
}

/**
 * Asks for the name a held cart goes by.
 * @returns {Promise<string | null>} the typed text, trimmed; null on cancel
 */
function mintaNamaTunda() {
  return new Promise((jawab) => {
    /** @type {string | null} */
    let hasil = null;
    const isian = /** @type {HTMLInputElement} */ (
      buatEl('input', { type: 'text', name: 'nama', autocomplete: 'off', autofocus: true })
    );
    const kirim = (/** @type {Event} */ e) => {
      e.preventDefault();
      hasil = isian.value.trim();
      close();
    };
    const form = buatEl(
      'form',
      { class: 'tunda-form', onsubmit: kirim },
      buatEl('label', { class: 'field' }, buatEl('span', { class: 'lbl' }, 'Nama pembeli atau catatan'), isian),
    );
    const tombol = buatEl('button', { type: 'button', class: 'btn primary', onclick: kirim }, buatIkon('pause'), 'Tunda');
    const { close } = bukaDialog({
      title: JUDUL_TUNDA,
      lebar: 420,
      body: form,
      foot: [tombol],
      onClose: () => jawab(hasil),
    });
    isian.focus();
  });
}

/**
 * Holds the live cart on the store server under a name the cashier types,
 * then empties it. Only while the sale screen runs, nothing else is busy, a
 * shift is open and the cart has lines. Never fails: a failed post is one
 * error toast and leaves the cart as it was.
 * @returns {Promise<void>}
 */
export async function tundaTransaksi() {
  if (!sesiKasir || sibuk || !shiftAktif || !keranjang.lines.length) return;
  sibuk = true;
  try {
    const nama = await mintaNamaTunda();
    if (nama === null) return;
    const k = keranjang;
    const id = crypto.randomUUID();
    const jawab = await apiPost('/api/v1/held-sales', {
      id,
      name: nama || NAMA_TUNDA_BAWAAN,
      payload: {
        lines: k.lines,
        customerId: k.customerId ?? null,
        discount: k.discount ?? null,
        discountId: k.discountId ?? null,
        approvalId: k.approvalId ?? null,
      },
    });
    kosongkanKeranjang();
    tampilkanToast(`Transaksi ditunda sebagai T${jawab?.no ?? jawab?.id ?? id}`);
  } catch (e) {
    tampilkanToast(`Transaksi belum bisa ditunda: ${jadiError(e).message}`, 'err');
  } finally {
    sibuk = false;
  }
}

/**
 * Why the update may not start now, or null.
 * @returns {string | null}
 */
export function penghalangPembaruan() {
  if (sibuk) return PESAN_TUNGGU_SIMPAN;
  if (keranjang.lines.length > 0) return PESAN_KERANJANG_ISI;
  return null;
}

/** @returns {string} the till as "name (code)", or "" without a sign-in */
function teksTerminal() {
  const t = sesiKasir?.terminal;
  if (!t || !t.name) return '';
  return t.code ? `${t.name} (${t.code})` : String(t.name);
}

/**
 * Options of the sale screen's update button.
 * @param {{ pendek?: boolean }} [opsi] pendek: the phone header and touch layouts
 * @returns {import('../pil/pembaruan.js').OpsiPembaruan}
 */
export function opsiPembaruan({ pendek = false } = {}) {
  return {
    pendek,
    terminal: teksTerminal,
    jumlahKeranjang: () => keranjang.lines.length,
    bolehTunda: () => !sibuk && keranjang.lines.length > 0,
    tundaKeranjang: () => tundaTransaksi(),
  };
}
