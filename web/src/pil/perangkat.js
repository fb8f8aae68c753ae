// Settings of this device (receipt printer, cutter, feed, cash drawer, setup
// done), kept in browser storage under "qjt-perangkat" and never sent to the
// store server, and the printer bridge that prints with them.
import { jadiError } from './api.js';
import { batasWaktu, diAplikasi, panggilPerintah, teksPlatform } from './platform.js';
import { ambilLokal, simpanLokal } from './simpan.js';
import { escPosBytes } from './struk.js';

export const KUNCI_PERANGKAT = 'qjt-perangkat';
export const WAKTU_DAFTAR_PRINTER = 60000;
export const WAKTU_CETAK = 45000;
export const PESAN_DAFTAR_PRINTER_DIAM = 'Daftar printer tidak menjawab. Tekan Cari ulang untuk mencoba lagi.';
export const PESAN_PRINTER_DIAM = 'Printer tidak menjawab. Periksa printer menyala dan dekat, lalu coba lagi.';

/**
 * This device's settings. Keys other than these are carried along unchanged.
 * @typedef {object} DeviceSettings
 * @property {boolean} disiapkan the device setup was completed on this device
 * @property {string} printer name of the receipt printer as the shell lists it; empty when none
 * @property {boolean} pisau the printer cuts after every print
 * @property {number} umpan blank lines fed after the text
 * @property {boolean} laci a cash drawer on the printer is pulsed after every print
 */

/**
 * The answer of the shell command daftar_printer.
 * @typedef {object} PrinterList
 * @property {string[]} printers installed printer names in the spooler's order
 * @property {string | null} bawaan the default printer's name, or null
 */

/** @type {Readonly<DeviceSettings>} */
export const SETELAN_BAWAAN = Object.freeze({ disiapkan: false, printer: '', pisau: false, umpan: 4, laci: false });

/** @param {unknown} v @returns {boolean} */
const terisi = (v) => v != null && v !== false && String(v) !== '';

/**
 * The stored record as an object, or null when storage holds nothing usable
 * (unreadable, not JSON, JSON null or anything but an object).
 * @returns {Record<string, any> | null}
 */
function tersimpan() {
  let isi;
  try {
    isi = JSON.parse(ambilLokal(KUNCI_PERANGKAT) ?? '{}');
  } catch {
    return null;
  }
  return isi && typeof isi === 'object' && !Array.isArray(isi) ? isi : null;
}

/**
 * This device's settings, read fresh from storage and merged over the
 * defaults. An earlier form of the record carried the store-server address
 * under `server` and had no `disiapkan`; `server` is dropped, and such a
 * record counts as set up when it names a server or a printer.
 * @returns {DeviceSettings}
 */
export function setelanPerangkat() {
  const s = tersimpan();
  if (!s) return { ...SETELAN_BAWAAN };
  const { server, ...lain } = s;
  const disiapkan = s.disiapkan != null ? s.disiapkan : terisi(server) || terisi(s.printer);
  return { ...SETELAN_BAWAAN, ...lain, disiapkan };
}

/** @returns {boolean} this device has stored a feed of its own (whatever its value) */
export function umpanTersimpan() {
  const s = tersimpan();
  return !!s && Object.prototype.hasOwnProperty.call(s, 'umpan');
}

/**
 * Merges fields over the current settings and stores the result. A failing
 * write is ignored; the merged record is returned either way.
 * @param {Partial<DeviceSettings> & Record<string, unknown>} fields
 * @returns {DeviceSettings}
 */
export function simpanPerangkat(fields) {
  const gabung = { ...setelanPerangkat(), ...fields };
  simpanLokal(KUNCI_PERANGKAT, JSON.stringify(gabung));
  return gabung;
}

/** @returns {boolean} inside the shell and the device setup not yet done; false in a browser */
export function perluDisiapkan() {
  return diAplikasi() && !setelanPerangkat().disiapkan;
}

/**
 * The printers installed where the shell runs.
 * @returns {Promise<PrinterList>}
 */
export async function daftarPrinter() {
  try {
    return await batasWaktu(panggilPerintah('daftar_printer'), WAKTU_DAFTAR_PRINTER, PESAN_DAFTAR_PRINTER_DIAM);
  } catch (e) {
    throw jadiError(e);
  }
}

/**
 * Prints lines as raw ESC/POS bytes on this device's receipt printer, with
 * its feed, cutter and drawer pulse. `overrides` replace stored values for
 * this print (an override of undefined replaces nothing).
 * @param {string[]} lines
 * @param {Partial<Pick<DeviceSettings, 'printer' | 'pisau' | 'umpan' | 'laci'>>} [overrides]
 * @returns {Promise<void>} fails with one Error: no printer chosen, the shell's message or the time-out
 */
export async function cetakMentah(lines, overrides = {}) {
  /** @type {Record<string, any>} */
  const s = { ...setelanPerangkat() };
  for (const [k, v] of Object.entries(overrides ?? {})) if (v !== undefined) s[k] = v;
  if (!terisi(s.printer)) throw new Error(`Printer struk belum dipilih. Buka ${teksPlatform().menu}.`);
  const data = escPosBytes(lines, { umpan: s.umpan, pisau: s.pisau, laci: s.laci });
  try {
    await batasWaktu(panggilPerintah('cetak_raw', { printer: s.printer, data }), WAKTU_CETAK, PESAN_PRINTER_DIAM);
  } catch (e) {
    throw jadiError(e);
  }
}
