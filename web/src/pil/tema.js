// Light and dark theme. The choice is stored under "qjt-theme"; /js/theme.js
// applies the same rule before the first paint, this module afterwards.
import { ambilLokal, simpanLokal } from './simpan.js';

export const KUNCI_TEMA = 'qjt-theme';
export const EVENT_TEMA = 'qjt-tema';

/** @typedef {'light' | 'dark' | 'system'} PilihanTema */

const KUERI_GELAP = '(prefers-color-scheme: dark)';

/** @returns {PilihanTema} the stored choice; anything else counts as "system" */
export function pilihanTema() {
  const v = ambilLokal(KUNCI_TEMA);
  return v === 'light' || v === 'dark' ? v : 'system';
}

/** @returns {boolean} the platform prefers a dark colour scheme */
function sistemGelap() {
  try {
    return !!globalThis.matchMedia?.(KUERI_GELAP).matches;
  } catch {
    return false;
  }
}

/** @returns {'dark' | 'light'} the theme in force: the stored choice, "system" following the platform */
export function temaAktif() {
  const p = pilihanTema();
  if (p === 'system') return sistemGelap() ? 'dark' : 'light';
  return p;
}

/** Puts the theme in force on the root element. */
export function terapkanTema() {
  document.documentElement.dataset.theme = temaAktif();
}

/**
 * Stores and applies a theme choice, then fires the window event "qjt-tema".
 * @param {PilihanTema} pilihan
 */
export function aturTema(pilihan) {
  const v = pilihan === 'light' || pilihan === 'dark' ? pilihan : 'system';
  simpanLokal(KUNCI_TEMA, v);
  terapkanTema();
  globalThis.dispatchEvent(new Event(EVENT_TEMA));
}

let dipantau = false;

/**
 * Follows the platform's colour scheme while the choice is "system"; each
 * change is applied and announced like a new choice. Installed once per page.
 */
export function pantauTemaSistem() {
  if (dipantau) return;
  dipantau = true;
  terapkanTema();
  let kueri = null;
  try {
    kueri = globalThis.matchMedia?.(KUERI_GELAP) ?? null;
  } catch {
    kueri = null;
  }
  kueri?.addEventListener?.('change', () => {
    if (pilihanTema() !== 'system') return;
    terapkanTema();
    globalThis.dispatchEvent(new Event(EVENT_TEMA));
  });
}
