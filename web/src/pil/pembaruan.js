// Application updates, the page's side: inside the Windows shell the cashier
// page asks the shell for a new version at start and every 30 minutes; the
// update buttons stay hidden until a check has found one and open the update
// dialog, which has the shell download, verify and install it. The shell ends
// the program as the installer starts; the dialog reports a failure.
import { apiGet, asalServer, jadiError } from './api.js';
import { bukaDialog } from './dialog.js';
import { buatIkon } from './ikon.js';
import { buatEl, isiUlang, kotakHasil } from './kit.js';
import { panggilPerintah, platformAplikasi, teksPlatform, versiAplikasi } from './platform.js';

/**
 * The answer of the shell's `cek_pembaruan` when it offers an update.
 * @typedef {object} UpdateInfo
 * @property {string} versi the offered version
 * @property {string | null} catatan the release notes, one item a line, or null
 */

/**
 * Says why an update may not start now, or null when it may.
 * @typedef {() => string | null} Penghalang
 */

/**
 * Options of an update button and its dialog; all optional.
 * @typedef {object} OpsiPembaruan
 * @property {boolean} [pendek] leave the version number out of the button
 * @property {() => string} [terminal] text naming the till
 * @property {() => number} [jumlahKeranjang] number of cart lines (absent: 0)
 * @property {() => Promise<unknown>} [tundaKeranjang] holds the current cart
 * @property {() => boolean} [bolehTunda] holding is possible now (absent: true)
 */

/** Spacing of the periodic checks: 30 minutes. */
export const JEDA_CEK_PEMBARUAN = 1800000;
/** Element event fired (bubbling) by every update button on each refresh. */
export const EVENT_PEMBARUAN = 'pembaruan';
const WAKTU_HEALTH = 5000;
const CATATAN_BAWAAN = 'Perbaikan kecil dan kestabilan';

/** @type {UpdateInfo | null} the update found by the last successful check of this page */
export let infoPembaruan = null;
/** @type {Set<() => void>} refresh functions of this page's update buttons */
export const pendengarPembaruan = new Set();
/** true once `mulaiCekPembaruan` has started the checks */
export let cekDimulai = false;

/** @type {Penghalang} */
const tanpaPenghalang = () => null;

/** @returns {boolean} the page runs inside the Windows shell */
export function diWindowsAplikasi() {
  return platformAplikasi() === 'windows';
}

/** @returns {boolean} the last successful check found an update */
export function adaPembaruan() {
  return infoPembaruan !== null;
}

/** @returns {string | null} the version of the update found, or null */
export function versiPembaruan() {
  return infoPembaruan ? infoPembaruan.versi : null;
}

/**
 * One check: the service site named by the store server's health answer
 * (else the store server itself) is asked through the shell. A failure is
 * written to the console only and changes nothing; a success refreshes every
 * update button, whatever it found.
 * @returns {Promise<void>}
 */
export async function periksaPembaruan() {
  if (!diWindowsAplikasi()) return;
  /** @type {UpdateInfo | null} */
  let info;
  try {
    /** @type {import('./api.js').HealthAnswer | null} */
    const sehat = await apiGet('/api/v1/health', { auth: false, timeout: WAKTU_HEALTH });
    const situs = sehat?.situs_url;
    const server = typeof situs === 'string' && situs !== '' ? situs : asalServer();
    info = (await panggilPerintah('cek_pembaruan', { server })) ?? null;
  } catch (e) {
    console.warn('Pembaruan tidak bisa diperiksa', jadiError(e));
    return;
  }
  infoPembaruan = info;
  for (const segarkan of [...pendengarPembaruan]) segarkan();
}

/**
 * Starts the checks once per page: one now and one every 30 minutes. Does
 * nothing outside the Windows shell. The timer lives as long as the page.
 */
export function mulaiCekPembaruan() {
  if (!diWindowsAplikasi() || cekDimulai) return;
  cekDimulai = true;
  void periksaPembaruan();
  setInterval(() => void periksaPembaruan(), JEDA_CEK_PEMBARUAN);
}

/**
 * The release notes as list items: one a line, trimmed, without one leading
 * bullet ("-", "*" or "•") and the spaces after it, empty lines dropped.
 * @param {string | null | undefined} catatan
 * @returns {string[]}
 */
export function barisCatatan(catatan) {
  return String(catatan ?? '')
    .split(/\r?\n/)
    .map((b) => b.trim().replace(/^[-*•]\s*/u, ''))
    .filter((b) => b !== '');
}

/**
 * An update button: hidden while no update is known, otherwise "Perbarui"
 * (with the version unless `pendek`); a click opens the update dialog with
 * the same blocker and options. It refreshes at creation and after every
 * successful check, each time firing `pembaruan` from itself.
 * @param {string} [kelas]
 * @param {Penghalang | null} [penghalang]
 * @param {OpsiPembaruan} [opsi]
 * @returns {HTMLButtonElement}
 */
export function tombolPembaruan(kelas = 'upd', penghalang = tanpaPenghalang, opsi = {}) {
  const halang = penghalang ?? tanpaPenghalang;
  const pilihan = opsi ?? {};
  const tombol = /** @type {HTMLButtonElement} */ (
    buatEl('button', {
      type: 'button',
      class: kelas,
      onclick: () => {
        if (infoPembaruan) void dialogPembaruan(infoPembaruan, halang, pilihan);
      },
    })
  );

  const gambar = () => {
    const info = infoPembaruan;
    if (!info) {
      tombol.hidden = true;
      isiUlang(tombol);
      tombol.removeAttribute('title');
      tombol.removeAttribute('aria-label');
    } else {
      const judul = `Perbarui aplikasi ke versi ${info.versi}`;
      tombol.hidden = false;
      isiUlang(
        tombol,
        buatIkon('download', 14, 2.2),
        'Perbarui',
        pilihan.pendek ? null : [' ', buatEl('span', { class: 'num' }, info.versi)],
      );
      tombol.title = judul;
      tombol.setAttribute('aria-label', judul);
    }
    tombol.dispatchEvent(new Event(EVENT_PEMBARUAN, { bubbles: true }));
  };

  // Screens replace their buttons when they redraw; a button that is no
  // longer in the document leaves the set at the next call.
  const segarkan = () => {
    if (!tombol.isConnected) {
      pendengarPembaruan.delete(segarkan);
      return;
    }
    gambar();
  };
  pendengarPembaruan.add(segarkan);
  gambar();
  return tombol;
}

/**
 * An icon square with a title and a small muted line.
 * @param {import('./kit.js').Level} level
 * @param {string} ikon
 * @param {string} judul
 * @param {string} baris
 */
function kepala(level, ikon, judul, baris) {
  return buatEl(
    'div',
    { class: 'hw-sec upd-kepala' },
    buatEl('div', { class: `hw-ic ${level}` }, buatIkon(ikon, 20)),
    buatEl('div', null, buatEl('h3', null, judul), buatEl('p', null, baris)),
  );
}

/**
 * The update dialog: the offer ("siap"), the installation under way
 * ("unduh", which cannot be closed) and a failed installation ("gagal").
 * @param {UpdateInfo} info the update known when the button was clicked
 * @param {Penghalang | null} [penghalang]
 * @param {OpsiPembaruan} [opsi]
 * @returns {Promise<void>} resolves when the dialog closes
 */
export function dialogPembaruan(info, penghalang = tanpaPenghalang, opsi = {}) {
  const halang = penghalang ?? tanpaPenghalang;
  const pilihan = opsi ?? {};
  const baris = barisCatatan(info.catatan);
  const teks = teksPlatform();
  const terminal = typeof pilihan.terminal === 'function' ? String(pilihan.terminal() ?? '') : '';

  return new Promise((selesai) => {
    /** @type {'siap' | 'unduh' | 'gagal'} */
    let keadaan = 'siap';
    let pesanGagal = '';
    let terbuka = true;

    const { dlg, close } = bukaDialog({
      title: 'Pembaruan aplikasi',
      lebar: 480,
      bodyKelas: 'upd-dlg',
      tahan: () => keadaan === 'unduh',
      onClose: () => {
        terbuka = false;
        selesai();
      },
    });
    const isi = /** @type {HTMLElement} */ (dlg.querySelector('.dbody'));
    const kaki = /** @type {HTMLElement} */ (dlg.querySelector('.dfoot'));
    const tutupX = /** @type {HTMLElement} */ (dlg.querySelector('.dhead .xclose'));

    // A blocker that gives no text lets the update start.
    const alasanSekarang = () => {
      const a = halang();
      return a ? String(a) : null;
    };
    const jumlahBaris = () => {
      const n = Number(pilihan.jumlahKeranjang?.() ?? 0);
      return Number.isFinite(n) ? n : 0;
    };
    const bolehTunda = () => typeof pilihan.bolehTunda !== 'function' || pilihan.bolehTunda() === true;

    /** @param {string | null} alasan */
    const pemberitahuan = (alasan) => {
      if (alasan === null) {
        return kotakHasil(
          '',
          'clock',
          'Aplikasi tertutup sebentar selama pemasangan',
          'Lalu terbuka lagi dengan sendirinya. Shift dan penjualan tetap tersimpan di server.',
        );
      }
      const jumlah = jumlahBaris();
      if (jumlah <= 0) return kotakHasil('warn', 'alert', 'Pembaruan belum bisa dimulai', alasan);
      let tunda = null;
      if (typeof pilihan.tundaKeranjang === 'function' && bolehTunda()) {
        tunda = buatEl('button', { type: 'button', class: 'btn sm upd-tunda' }, buatIkon('pause', 16), 'Tunda keranjang');
        tunda.addEventListener('click', async () => {
          tunda.disabled = true;
          try {
            await pilihan.tundaKeranjang();
          } catch (e) {
            console.error(e);
          }
          if (terbuka && keadaan === 'siap') gambar();
        });
      }
      return kotakHasil(
        'warn',
        'alert',
        `Keranjang masih berisi ${jumlah} barang`,
        'Tunda atau selesaikan dulu. Keranjang yang belum dibayar hilang saat aplikasi tertutup.',
        tunda,
      );
    };

    const gambarSiap = () => {
      const alasan = alasanSekarang();
      const terpasang = versiAplikasi() || 'versi lama';
      isiUlang(
        isi,
        kepala(
          'accent',
          'download',
          `Versi ${info.versi} tersedia`,
          `Terpasang ${terpasang}${terminal ? ` di ${terminal}` : ''} · unduhan dari situs Tamru`,
        ),
        buatEl('h4', { class: 'upd-sub' }, 'Yang baru'),
        buatEl(
          'ul',
          { class: 'upd-catatan' },
          (baris.length ? baris : [CATATAN_BAWAAN]).map((b) => buatEl('li', null, b)),
        ),
        pemberitahuan(alasan),
      );
      isiUlang(
        kaki,
        buatEl('button', { type: 'button', class: 'btn', onclick: () => close() }, 'Nanti'),
        buatEl(
          'button',
          { type: 'button', class: 'btn primary', disabled: alasan !== null, onclick: () => void mulai() },
          buatIkon('download'),
          'Perbarui sekarang',
        ),
      );
    };

    const gambarUnduh = () => {
      isiUlang(
        isi,
        kepala('accent', 'download', `Mengunduh versi ${info.versi}…`, `Dari situs Tamru · jangan matikan ${teks.jenis}`),
        buatEl(
          'div',
          {
            class: 'upd-bar',
            role: 'progressbar',
            'aria-label': 'Unduhan pembaruan',
            'aria-valuemin': '0',
            'aria-valuemax': '100',
            'aria-valuenow': '100',
          },
          buatEl('span'),
        ),
        kotakHasil('', null, 'Memeriksa tanda tangan installer…', 'Installer hanya dipasang bila tanda tangannya cocok.'),
      );
      isiUlang(kaki, buatEl('span', { class: 'muted' }, 'Aplikasi tertutup sendiri begitu unduhan selesai.'));
    };

    const gambarGagal = () => {
      const terpasang = versiAplikasi() || 'ini';
      isiUlang(
        isi,
        kepala(
          'danger',
          'alert',
          'Pembaruan gagal dipasang',
          `Aplikasi tetap versi ${terpasang} dan bisa dipakai seperti biasa.${pesanGagal ? ` (${pesanGagal})` : ''}`,
        ),
        kotakHasil('warn', 'alert', 'Periksa jaringan toko', `Pastikan ${teks.ini} tersambung ke internet, lalu coba lagi.`),
      );
      isiUlang(
        kaki,
        buatEl('button', { type: 'button', class: 'btn', onclick: () => close() }, 'Tutup'),
        buatEl('button', { type: 'button', class: 'btn primary', onclick: () => void mulai() }, buatIkon('refresh'), 'Coba lagi'),
      );
    };

    const gambar = () => {
      dlg.dataset.keadaan = keadaan;
      tutupX.hidden = keadaan === 'unduh';
      if (keadaan === 'siap') gambarSiap();
      else if (keadaan === 'unduh') gambarUnduh();
      else gambarGagal();
      // The pressed button went with the old footer; keep the focus inside.
      if (!dlg.contains(document.activeElement)) dlg.focus();
    };

    const mulai = async () => {
      if (keadaan === 'unduh') return;
      if (alasanSekarang() !== null) {
        keadaan = 'siap';
        gambar();
        return;
      }
      keadaan = 'unduh';
      gambar();
      try {
        await panggilPerintah('pasang_pembaruan');
      } catch (e) {
        pesanGagal = jadiError(e).message;
        keadaan = 'gagal';
        if (terbuka) gambar();
      }
      // On success the shell ends the program as the installer starts.
    };

    gambar();
  });
}
