// The host the page runs on: an ordinary browser, the Windows shell or a
// phone shell. Inside a shell the page-side script of the shell marks the
// global object with `isLintara` and supplies `__LINTARA__.invoke`, the
// command bridge; in a browser neither exists and nothing here touches them.
import { aturAsalServer, aturKlien, jadiError, pasangFetch } from './api.js';
import { EVENT_TEMA, temaAktif } from './tema.js';

/** @typedef {'windows' | 'android' | 'ios'} Platform */

/**
 * Wording that names this device and its printers on one platform.
 * @typedef {object} TeksPlatform
 * @property {string} menu label of the menu entry that opens the device setup
 * @property {string} ini the words for this device inside sentences
 * @property {string} belumDisiapkan heading of the notice that the device is not set up
 * @property {string} aplikasi the program's name for this kind of device
 * @property {string} siapkan label of the action that starts the setup
 * @property {string} printer heading of the printer choice
 * @property {string} bawaan mark of the default printer
 * @property {string} tanpaPrinter text for an empty printer list
 * @property {string} pasangPrinter advice for getting a printer into the list
 * @property {string} ujiPemindai how the scanner is tested
 * @property {string} jenis word for the kind of device
 * @property {string} platformNama name of the platform, shown with the version
 * @property {string} sumberPrinter where the printer list comes from
 */

/** @type {Readonly<TeksPlatform>} */
export const TEKS_WINDOWS = Object.freeze({
  menu: 'Perangkat PC ini',
  ini: 'PC ini',
  belumDisiapkan: 'PC ini belum disiapkan',
  aplikasi: 'Aplikasi kasir Windows',
  siapkan: 'Siapkan PC ini',
  printer: 'Printer Windows',
  bawaan: 'bawaan Windows',
  tanpaPrinter: 'Tidak ada printer terpasang',
  pasangPrinter: 'Pasang printer di Windows lalu pilih Cari ulang.',
  ujiPemindai: 'Pemindai diuji langsung dari papan ketik PC ini.',
  jenis: 'PC',
  platformNama: 'Windows',
  sumberPrinter: 'Daftar diambil dari printer yang terpasang di Windows.',
});

/** @type {Readonly<TeksPlatform>} */
export const TEKS_ANDROID = Object.freeze({
  menu: 'Perangkat ini',
  ini: 'perangkat ini',
  belumDisiapkan: 'Perangkat ini belum disiapkan',
  aplikasi: 'Aplikasi kasir Android',
  siapkan: 'Siapkan perangkat ini',
  printer: 'Printer Bluetooth',
  bawaan: 'printer struk',
  tanpaPrinter: 'Belum ada perangkat Bluetooth yang dipasangkan',
  pasangPrinter: 'Pasangkan printer di pengaturan Bluetooth, lalu pilih Cari ulang.',
  ujiPemindai: 'Pemindai Bluetooth diuji lewat kotak di bawah pada perangkat ini.',
  jenis: 'perangkat',
  platformNama: 'Android',
  sumberPrinter: 'Daftar diambil dari printer Bluetooth yang dipasangkan.',
});

/** @type {Readonly<TeksPlatform>} */
export const TEKS_IOS = Object.freeze({ ...TEKS_ANDROID, aplikasi: 'Aplikasi kasir iOS', platformNama: 'iOS' });

/** Rejection of a shell command where no shell answers (an ordinary browser). */
export const PESAN_TANPA_APLIKASI = 'Perintah ini hanya bisa dijalankan di aplikasi kasir.';
const PESAN_DIBATALKAN = 'Permintaan dibatalkan';

/** @returns {any} the page's global object, untyped */
const global = () => /** @type {any} */ (globalThis);

let versi = '';

/** @returns {boolean} the page runs inside the shell (read at every call) */
export function diAplikasi() {
  return global().isLintara === true;
}

/** @returns {Platform | null} the shell's platform, null outside the shell */
export function platformAplikasi() {
  if (!diAplikasi()) return null;
  const nav = globalThis.navigator;
  const ua = String(nav?.userAgent ?? '');
  if (/android/i.test(ua)) return 'android';
  if (/iPhone|iPad|iPod/.test(ua)) return 'ios';
  if (ua.includes('Macintosh') && Number(nav?.maxTouchPoints) > 1) return 'ios';
  return 'windows';
}

/** @returns {boolean} the page runs inside a phone shell */
export function platformPonsel() {
  const p = platformAplikasi();
  return p === 'android' || p === 'ios';
}

/** @returns {string} the program's version as the shell reported it; "" until then and outside the shell */
export function versiAplikasi() {
  return versi;
}

/** @returns {Readonly<TeksPlatform>} the wording set of the platform */
export function teksPlatform() {
  if (!platformPonsel()) return TEKS_WINDOWS;
  return platformAplikasi() === 'ios' ? TEKS_IOS : TEKS_ANDROID;
}

/**
 * Sends a command through the shell's command bridge. Resolves with the
 * command's answer (null when it answers null); rejects with the command's
 * message as plain text, as the shell does.
 * @param {string} perintah
 * @param {Record<string, unknown>} [argumen]
 * @returns {Promise<any>}
 */
export function panggilPerintah(perintah, argumen = {}) {
  const jembatan = global().__LINTARA__;
  if (!jembatan || typeof jembatan.invoke !== 'function') return Promise.reject(PESAN_TANPA_APLIKASI);
  try {
    return Promise.resolve(jembatan.invoke(perintah, argumen)).then((jawab) => (jawab === undefined ? null : jawab));
  } catch (e) {
    return Promise.reject(e);
  }
}

/**
 * Asks the link opener to hand an address to the system (browser, mail or
 * telephone application).
 * @param {string} alamat
 * @param {string} [dengan] application to open it with; the pages never give one
 * @returns {Promise<void>}
 */
export async function bukaTautan(alamat, dengan) {
  /** @type {Record<string, unknown>} */
  const argumen = { url: alamat };
  if (dengan !== undefined) argumen.with = dengan;
  await panggilPerintah('plugin:opener|open_url', argumen);
}

/**
 * Races a promise against a timer. Settles like the promise, or fails with an
 * Error carrying `pesan` when the time runs out first. The losing side is not
 * cancelled; a late answer is dropped.
 * @template T
 * @param {Promise<T> | T} janji
 * @param {number} ms
 * @param {string} pesan
 * @returns {Promise<T>}
 */
export function batasWaktu(janji, ms, pesan) {
  /** @type {ReturnType<typeof setTimeout> | undefined} */
  let pewaktu;
  /** @type {Promise<never>} */
  const habis = new Promise((_, tolak) => {
    pewaktu = setTimeout(() => tolak(new Error(pesan)), ms);
  });
  return Promise.race([Promise.resolve(janji), habis]).finally(() => clearTimeout(pewaktu));
}

/**
 * A colour as "#rrggbb": "#rgb" is widened, anything else becomes white.
 * @param {string} warna
 * @returns {string}
 */
export function warnaTepi(warna) {
  const w = String(warna ?? '').trim();
  if (/^#[0-9a-f]{6}$/i.test(w)) return w;
  if (/^#[0-9a-f]{3}$/i.test(w)) return `#${w[1]}${w[1]}${w[2]}${w[2]}${w[3]}${w[3]}`;
  return '#ffffff';
}

/**
 * Lets an Android shell draw the page under its screen edges in the page's
 * surface colour. A failure is only written to the console.
 * @returns {Promise<void>}
 */
export async function aturTepiLayar() {
  try {
    const latar = warnaTepi(getComputedStyle(document.documentElement).getPropertyValue('--surface'));
    await panggilPerintah('tepi_layar');
    document.documentElement.classList.add('tepi-asli');
    await panggilPerintah('warna_tepi', { latar, gelap: temaAktif() === 'dark' });
  } catch (e) {
    console.warn('Tepi layar gagal diatur', e);
  }
}

/**
 * Wraps the shell's HTTP bridge as the API client's request function. A
 * failure after the request's abort signal fired is an "AbortError"; any
 * other is a type error with the bridge's message. The API client reports
 * both as an unreachable server.
 * @param {(alamat: string, opsi: RequestInit) => Promise<any>} ambil the bridge's fetch
 * @returns {import('./api.js').FungsiKirim}
 */
function lewatJembatan(ambil) {
  return async (alamat, opsi) => {
    try {
      return await ambil(alamat, opsi);
    } catch (e) {
      if (opsi?.signal?.aborted) {
        const batal = new Error(PESAN_DIBATALKAN);
        batal.name = 'AbortError';
        throw batal;
      }
      throw new TypeError(jadiError(e).message);
    }
  };
}

/**
 * Prepares the page inside the shell, once during its boot and before its
 * first store-server request: every request then goes through the shell's
 * HTTP bridge to the built-in store-server address and carries the client
 * header. Does nothing in a browser.
 *
 * When the bridge module cannot be loaded nothing has changed. When the
 * version cannot be read, requests already go through the bridge to the
 * built-in address, but no client header is set. Either failure rejects with
 * an Error for the booting page to show.
 * @returns {Promise<void>}
 */
export async function siapkanPlatform() {
  if (!diAplikasi()) return;
  const jembatan = await import('../jembatan-http/index.js');
  pasangFetch(lewatJembatan(jembatan.fetch));
  aturAsalServer(__ALAMAT_SERVER_TOKO__);
  try {
    versi = String((await panggilPerintah('plugin:app|version')) ?? '');
  } catch (e) {
    throw jadiError(e);
  }
  const platform = platformAplikasi();
  aturKlien(`${platform}/${versi}`);
  if (platform === 'android') {
    void aturTepiLayar();
    globalThis.addEventListener(EVENT_TEMA, () => void aturTepiLayar());
  }
}
