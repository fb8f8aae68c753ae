// Layout class of the page. The query parameter "tata" ("mobile", "desktop";
// "auto" forgets the choice) is stored under "qjt-tata" for this device;
// without a choice the layout follows the width of the window.
import { ambilLokal, hapusLokal, simpanLokal } from './simpan.js';

export const KUNCI_TATA = 'qjt-tata';
export const KELAS_MOBILE = 'tata-mobile';
/** Windows narrower than this get the mobile layout when nothing is chosen. */
export const KUERI_SEMPIT = '(max-width: 760px)';

/** @typedef {'mobile' | 'desktop'} PilihanTata */

/**
 * @param {unknown} v
 * @returns {PilihanTata | null}
 */
function bacaPilihan(v) {
  return v === 'mobile' || v === 'desktop' ? v : null;
}

/**
 * Takes a choice from the address into storage and gives the choice in force.
 * @param {string} [cari] the address's query (default: the page's)
 * @returns {PilihanTata | null} null when the layout follows the window
 */
export function pilihanTata(cari = globalThis.location?.search ?? '') {
  const dariAlamat = new URLSearchParams(cari).get('tata');
  if (dariAlamat === 'auto') hapusLokal(KUNCI_TATA);
  const p = bacaPilihan(dariAlamat);
  if (p) simpanLokal(KUNCI_TATA, p);
  return p ?? bacaPilihan(ambilLokal(KUNCI_TATA));
}

/** @returns {boolean} the page's layout class is mobile */
export function tataMobile() {
  return document.documentElement.classList.contains(KELAS_MOBILE);
}

/** @returns {boolean} */
function jendelaSempit() {
  try {
    return !!globalThis.matchMedia?.(KUERI_SEMPIT).matches;
  } catch {
    return false;
  }
}

let terpasang = false;

/**
 * Sets the layout class on the root element once at boot and, while no
 * layout is chosen, keeps it in step with the window's width.
 * @returns {boolean} the layout is mobile
 */
export function pasangTata() {
  const pilihan = pilihanTata();
  const terapkan = () => {
    const mobile = pilihan ? pilihan === 'mobile' : jendelaSempit();
    document.documentElement.classList.toggle(KELAS_MOBILE, mobile);
  };
  terapkan();
  if (!pilihan && !terpasang) {
    terpasang = true;
    try {
      globalThis.matchMedia?.(KUERI_SEMPIT).addEventListener?.('change', terapkan);
    } catch {
      /* no media queries: the class stays as set */
    }
  }
  return tataMobile();
}
