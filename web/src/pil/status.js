// Live hardware status of this page: the store-server check, the keyboard
// scanner test and the notes of the last device tests, turned into status
// pills, a list of problems and the fixed device rows. Everything here lives
// for one page and starts again on reload.
import { cekServer, jadiError } from './api.js';
import { setelanPerangkat } from './perangkat.js';

/** @typedef {[import('./kit.js').Level, string]} Pill */
/** @typedef {'server' | 'printer' | 'scanner' | 'drawer'} KunciPerangkat */

/**
 * @typedef {object} StatusServer
 * @property {'idle' | 'checking' | 'ok' | 'fail'} status
 * @property {number} [ms] round trip of the last successful check
 * @property {string} [at] clock time of the last successful check
 * @property {string} [galat] message of the last failure; removed by the next success
 */

/**
 * @typedef {object} StatusPemindai
 * @property {'idle' | 'ok' | 'lambat'} status
 * @property {string} [kode] the last code read
 * @property {string} [jenis] its barcode kind (with "ok")
 * @property {number} [ms] average milliseconds between its characters
 * @property {string} [at] clock time of the scanner-like reading (with "ok")
 */

/**
 * @typedef {object} CatatanUji
 * @property {string | null} printer
 * @property {string | null} pemindai
 * @property {string | null} laci
 */

/** The store-server check; changes in place. @type {StatusServer} */
export const statusServer = { status: 'idle' };

/** The scanner test; replaced by a new record on each change. @type {Readonly<StatusPemindai>} */
export let statusPemindai = Object.freeze({ status: 'idle' });

/** @type {CatatanUji} */
const catatan = { printer: null, pemindai: null, laci: null };

/** @type {Array<() => void>} */
const pendengar = [];

/** @type {Promise<void> | null} */
let cekBerjalan = null;

/**
 * Calls a listener after every change of either record.
 * @param {() => void} fungsi
 * @returns {() => void} removes the listener again
 */
export function pantauStatus(fungsi) {
  const catat = () => fungsi();
  pendengar.push(catat);
  return () => {
    const i = pendengar.indexOf(catat);
    if (i >= 0) pendengar.splice(i, 1);
  };
}

function beritahu() {
  for (const f of [...pendengar]) {
    try {
      f();
    } catch (e) {
      console.error(e);
    }
  }
}

/** @returns {string} the local clock time as "HH.MM" */
export function jamSekarang() {
  const d = new Date();
  const dua = (/** @type {number} */ n) => String(n).padStart(2, '0');
  return `${dua(d.getHours())}.${dua(d.getMinutes())}`;
}

/**
 * Checks the store server at the API client's current origin. Single flight:
 * while a check runs every caller gets its promise. Never fails.
 * @returns {Promise<void>}
 */
export function ujiKoneksi() {
  if (cekBerjalan) return cekBerjalan;
  statusServer.status = 'checking';
  beritahu();
  cekBerjalan = (async () => {
    try {
      const ms = await cekServer();
      statusServer.status = 'ok';
      statusServer.ms = ms;
      statusServer.at = jamSekarang();
      delete statusServer.galat;
    } catch (e) {
      statusServer.status = 'fail';
      statusServer.galat = jadiError(e).message;
    }
    cekBerjalan = null;
    beritahu();
  })();
  return cekBerjalan;
}

/**
 * The barcode kind of a code by its length; no check digit is verified.
 * @param {unknown} kode
 * @returns {'EAN-13' | 'EAN-8' | 'UPC-A' | 'Code 128'}
 */
export function jenisBarcode(kode) {
  const k = String(kode ?? '');
  if (/^[0-9]{13}$/.test(k)) return 'EAN-13';
  if (/^[0-9]{8}$/.test(k)) return 'EAN-8';
  if (/^[0-9]{12}$/.test(k)) return 'UPC-A';
  return 'Code 128';
}

/**
 * Records one reading of the scanner test. The caller judges whether it
 * looked like a scanner; an "ok" is never taken back by a later hand-typed
 * reading. The listeners are told after every call.
 * @param {string} kode
 * @param {number} ms average milliseconds per character
 * @param {boolean} miripPemindai
 */
export function catatUjiPemindai(kode, ms, miripPemindai) {
  if (miripPemindai) {
    statusPemindai = Object.freeze({ status: 'ok', kode, jenis: jenisBarcode(kode), ms, at: jamSekarang() });
  } else if (statusPemindai.status !== 'ok') {
    statusPemindai = Object.freeze({ ...statusPemindai, status: 'lambat', kode, ms });
  }
  beritahu();
}

/** @param {import('./perangkat.js').DeviceSettings} s @returns {boolean} */
const adaPrinter = (s) => s.printer != null && String(s.printer) !== '';

/**
 * The status pill of each device.
 * @param {import('./perangkat.js').DeviceSettings} [settings]
 * @returns {Record<KunciPerangkat, Pill>}
 */
export function statusPerangkat(settings = setelanPerangkat()) {
  /** @type {Pill} */
  let server;
  if (statusServer.status === 'ok') server = ['ok', `Terhubung · ${statusServer.ms} ms`];
  else if (statusServer.status === 'checking') server = ['accent', 'Menghubungi…'];
  else if (statusServer.status === 'fail') server = ['danger', 'Tidak terjangkau'];
  else server = ['warn', 'Belum dites'];

  const printer = adaPrinter(settings);
  /** @type {Pill} */
  let scanner;
  if (statusPemindai.status === 'ok') scanner = ['ok', `Diuji ${statusPemindai.at}`];
  else if (statusPemindai.status === 'lambat') scanner = ['warn', 'Belum terdeteksi'];
  else scanner = ['', 'Belum diuji'];

  /** @type {Pill} */
  let drawer;
  if (!printer) drawer = ['warn', 'Butuh printer'];
  else drawer = settings.laci ? ['ok', 'Buka otomatis'] : ['', 'Buka manual'];

  return { server, printer: printer ? ['ok', 'Siap'] : ['warn', 'Belum dipilih'], scanner, drawer };
}

/**
 * What stands between this device and selling; empty when it is ready.
 * @param {import('./perangkat.js').DeviceSettings} [settings]
 * @returns {string[]}
 */
export function masalahPerangkat(settings = setelanPerangkat()) {
  const [level, teks] = statusPerangkat(settings).server;
  /** @type {string[]} */
  const hasil = [];
  if (level === 'danger' || level === 'warn') hasil.push(`Server ${teks.toLowerCase()}`);
  if (!adaPrinter(settings)) hasil.push('Printer struk belum dipilih');
  return hasil;
}

/** The device rows, in order: key, title, icon name. */
export const barisPerangkat = Object.freeze(
  /** @type {ReadonlyArray<readonly [KunciPerangkat, string, string]>} */ ([
    Object.freeze(['server', 'Server toko', 'server']),
    Object.freeze(['printer', 'Printer struk', 'printer']),
    Object.freeze(['scanner', 'Pemindai barcode', 'barcode']),
    Object.freeze(['drawer', 'Laci uang', 'inbox']),
  ]),
);

/** @returns {CatatanUji} the notes of the last device tests of this page (live) */
export function catatanUjiPerangkat() {
  return catatan;
}

/**
 * Sets one note of the device tests.
 * @param {keyof CatatanUji} kunci
 * @param {string | null} teks
 */
export function simpanCatatanUji(kunci, teks) {
  if (!Object.prototype.hasOwnProperty.call(catatan, kunci)) throw new TypeError(`Catatan uji tidak dikenal: ${kunci}`);
  catatan[kunci] = teks;
}
