// Store-server API client: JSON over HTTP under /api/v1/ of one origin, with
// the login and device tokens, the client header, time-outs and error values.
import { ambilLokal } from './simpan.js';

export const PESAN_JARINGAN = 'Server tidak terjangkau. Periksa jaringan toko, lalu coba lagi.';
export const PESAN_BALASAN_TIDAK_VALID = 'Balasan server tidak valid';
const AWALAN_API = '/api/v1/';
const WAKTU_BAWAAN = 15000;
const WAKTU_CEK_SERVER = 5000;
const KUNCI_PERANGKAT = 'device_token';

/**
 * The part of an HTTP response the client reads.
 * @typedef {{ status: number, ok: boolean, json: () => Promise<any> }} Balasan
 */

/**
 * A request function of the same form as the page's own fetch.
 * @typedef {(alamat: string, opsi: RequestInit) => Promise<Balasan>} FungsiKirim
 */

/**
 * The answer of GET /api/v1/health.
 * @typedef {object} HealthAnswer
 * @property {boolean} ok true when the store server is healthy
 * @property {string} [situs_url] address of the service site that updates come from; absent or empty when none
 */

/**
 * Options of one API call.
 * @typedef {object} OpsiApi
 * @property {boolean} [auth] send the access token (default true)
 * @property {number} [timeout] milliseconds before the call is given up (default 15000)
 */

/** The error of a failed API call: the message to show, the HTTP status and the server's code. */
export class GalatApi extends Error {
  /**
   * @param {string} message
   * @param {number} status
   * @param {string | null} [code]
   */
  constructor(message, status, code = null) {
    super(message);
    this.name = 'GalatApi';
    this.status = status;
    this.code = code;
  }
}

/** The error of an unreachable store server (refused, failed or timed-out request). */
export class GalatJaringan extends Error {
  /** @param {unknown} [sebab] the failure of the request function */
  constructor(sebab) {
    super(PESAN_JARINGAN, sebab === undefined ? undefined : { cause: sebab });
    this.name = 'GalatJaringan';
    this.network = true;
  }
}

/** @type {FungsiKirim | null} */
let kirimTerpasang = null;
/** @type {string | null} */
let asalTerpasang = null;
/** @type {string | null} */
let klien = null;
let kunciToken = 'token';

/**
 * Replaces the function through which every API call and server check is sent.
 * @param {FungsiKirim} fungsi
 */
export function pasangFetch(fungsi) {
  if (typeof fungsi !== 'function') throw new TypeError('pasangFetch: fungsi permintaan tidak valid');
  kirimTerpasang = fungsi;
}

/** @type {FungsiKirim} */
function kirim(alamat, opsi) {
  if (kirimTerpasang) return kirimTerpasang(alamat, opsi);
  return globalThis.fetch(alamat, opsi);
}

/**
 * Sets the store-server origin to that of the given absolute address.
 * @param {string} alamat
 */
export function aturAsalServer(alamat) {
  const asal = new URL(String(alamat)).origin;
  if (asal === 'null') throw new TypeError(`Alamat server toko tanpa asal: ${alamat}`);
  asalTerpasang = asal;
}

/** @returns {string} the store-server origin the client uses now */
export function asalServer() {
  return asalTerpasang ?? globalThis.location.origin;
}

/**
 * Sets the value of the header x-client sent with every API call from now on.
 * @param {string} nilai
 */
export function aturKlien(nilai) {
  klien = nilai == null || nilai === '' ? null : String(nilai);
}

/**
 * Chooses the storage key of this page's access token ("token" on the cashier
 * page, "admin_token" on the owner pages).
 * @param {string} kunci
 */
export function aturKunciToken(kunci) {
  kunciToken = kunci;
}

/** @returns {string | null} the device token stored on this device */
export function ambilTokenPerangkat() {
  return ambilLokal(KUNCI_PERANGKAT) || null;
}

/**
 * Turns any thrown value into an Error; an Error is returned unchanged.
 * @param {unknown} nilai
 * @returns {Error}
 */
export function jadiError(nilai) {
  if (nilai instanceof Error) return nilai;
  // An error made in another realm (the shell bridge) fails instanceof.
  if (nilai && typeof nilai === 'object' && typeof (/** @type {any} */ (nilai).message) === 'string') {
    return new Error(/** @type {any} */ (nilai).message);
  }
  return new Error(String(nilai));
}

/** @param {unknown} e @returns {boolean} */
function gagalJaringan(e) {
  const nama = /** @type {any} */ (e)?.name;
  return nama === 'AbortError' || nama === 'TypeError' || e instanceof TypeError;
}

/**
 * Resolves a path against the store-server origin; refuses anything that is
 * not under /api/v1/ of that origin.
 * @param {string} jalur
 * @returns {string} the address to request
 */
function alamatApi(jalur) {
  const asal = asalServer();
  /** @type {URL | null} */
  let url = null;
  if (typeof jalur === 'string') {
    try {
      url = new URL(jalur, asal + '/');
    } catch {
      url = null;
    }
  }
  if (!url || url.origin !== asal || !url.pathname.startsWith(AWALAN_API)) {
    throw new Error(`Alamat API ditolak: ${String(jalur)} (hanya ${AWALAN_API} di ${asal})`);
  }
  return url.href;
}

/**
 * Reads a JSON body. A body that is no JSON gives { json: false }; a network
 * failure while reading passes through.
 * @param {Balasan} res
 * @returns {Promise<{ json: boolean, data?: any }>}
 */
async function bacaJson(res) {
  try {
    return { json: true, data: await res.json() };
  } catch (e) {
    if (gagalJaringan(e)) throw e;
    return { json: false };
  }
}

/**
 * The error value of a non-success answer.
 * @param {number} status
 * @param {any} data the parsed body, when it was JSON
 * @returns {GalatApi}
 */
function galatDari(status, data) {
  const isi = data && typeof data === 'object' ? data : {};
  const pesan = typeof isi.error === 'string' && isi.error !== '' ? isi.error : `Gagal (${status})`;
  const kode = isi.code == null ? null : String(isi.code);
  return new GalatApi(pesan, status, kode);
}

/**
 * Sends one request with a time-out that also covers reading the body. The
 * request is aborted when the time runs out; the wait ends then even when the
 * request function ignores the abort signal.
 * @param {string} alamat
 * @param {RequestInit} opsi
 * @param {number} waktu milliseconds
 * @returns {Promise<{ res: Balasan, isi: { json: boolean, data?: any } }>}
 */
async function kirimDenganBatas(alamat, opsi, waktu) {
  const pengendali = new AbortController();
  /** @type {ReturnType<typeof setTimeout> | undefined} */
  let pewaktu;
  /** @type {Promise<never>} */
  const habis = new Promise((_, tolak) => {
    pewaktu = setTimeout(() => {
      pengendali.abort();
      const e = new Error('Waktu permintaan habis');
      e.name = 'AbortError';
      tolak(e);
    }, waktu);
  });
  try {
    const res = await Promise.race([kirim(alamat, { ...opsi, signal: pengendali.signal }), habis]);
    const isi = await Promise.race([bacaJson(res), habis]);
    return { res, isi };
  } catch (e) {
    if (gagalJaringan(e)) throw new GalatJaringan(e);
    throw e;
  } finally {
    clearTimeout(pewaktu);
  }
}

/**
 * @param {string} metode
 * @param {string} jalur
 * @param {unknown} badan undefined for none
 * @param {OpsiApi} [opsi]
 * @returns {Promise<any>}
 */
async function panggil(metode, jalur, badan, { auth = true, timeout = WAKTU_BAWAAN } = {}) {
  const alamat = alamatApi(jalur);
  /** @type {Record<string, string>} */
  const kepala = { Accept: 'application/json' };
  if (badan !== undefined) kepala['Content-Type'] = 'application/json';
  if (auth) {
    const token = ambilLokal(kunciToken);
    if (token) kepala.Authorization = `Bearer ${token}`;
  }
  const perangkat = ambilTokenPerangkat();
  if (perangkat) kepala['x-device-token'] = perangkat;
  if (klien) kepala['x-client'] = klien;

  /** @type {RequestInit} */
  const opsiKirim = { method: metode, headers: kepala };
  if (badan !== undefined) opsiKirim.body = JSON.stringify(badan);

  const { res, isi } = await kirimDenganBatas(alamat, opsiKirim, timeout);
  if (!res.ok) throw galatDari(res.status, isi.data);
  if (!isi.json) {
    // 204 and other empty successes carry no answer; any other body that is
    // no JSON (a proxy's page, say) is not an answer of the store server.
    if (res.status === 204 || res.status === 205) return null;
    throw new GalatApi(PESAN_BALASAN_TIDAK_VALID, res.status, null);
  }
  return isi.data;
}

/**
 * GET of an /api/v1/ path of the store server.
 * @param {string} jalur
 * @param {OpsiApi} [opsi]
 * @returns {Promise<any>} the JSON answer
 */
export function apiGet(jalur, opsi) {
  return panggil('GET', jalur, undefined, opsi);
}

/**
 * POST of a JSON body to an /api/v1/ path of the store server.
 * @param {string} jalur
 * @param {unknown} [badan]
 * @param {OpsiApi} [opsi]
 * @returns {Promise<any>} the JSON answer
 */
export function apiPost(jalur, badan, opsi) {
  return panggil('POST', jalur, badan, opsi);
}

/**
 * DELETE of an /api/v1/ path of the store server, with an optional JSON body.
 * @param {string} jalur
 * @param {unknown} [badan]
 * @param {OpsiApi} [opsi]
 * @returns {Promise<any>} the JSON answer
 */
export function apiDelete(jalur, badan, opsi) {
  return panggil('DELETE', jalur, badan, opsi);
}

/** @returns {number} */
function sekarang() {
  return globalThis.performance?.now?.() ?? Date.now();
}

/**
 * Checks the store server's health: GET /api/v1/health without credentials
 * or access token.
 * @param {string} [asal] origin of the store server (default: the client's)
 * @returns {Promise<number>} round-trip time in whole milliseconds, at least 1
 */
export async function cekServer(asal = asalServer()) {
  const dasar = new URL(String(asal)).origin;
  const mulai = sekarang();
  // No credentials and no access token; the client header names the
  // platform as on every other store-server request.
  /** @type {Record<string, string>} */
  const kepala = { Accept: 'application/json' };
  if (klien) kepala['x-client'] = klien;
  const { res, isi } = await kirimDenganBatas(
    `${dasar}/api/v1/health`,
    { method: 'GET', headers: kepala, credentials: 'omit' },
    WAKTU_CEK_SERVER,
  );
  const ms = Math.max(1, Math.round(sekarang() - mulai));
  if (!res.ok) throw galatDari(res.status, isi.data);
  /** @type {HealthAnswer | null} */
  const data = isi.json ? isi.data : null;
  if (!data || typeof data !== 'object' || data.ok !== true) throw new Error(PESAN_BALASAN_TIDAK_VALID);
  return ms;
}
