// One short message at a time. It appears inside the topmost open dialog
// (a modal dialog covers everything outside it), else in #toasts.
import { wadahToastDialog } from './dialog.js';
import { buatIkon } from './ikon.js';
import { buatEl } from './kit.js';

export const LAMA_TOAST = 2800;
export const LAMA_TOAST_GALAT = 6000;

/** @type {{ el: HTMLElement, pewaktu: ReturnType<typeof setTimeout> } | null} */
let aktif = null;

/** @returns {Element} */
function wadahHalaman() {
  let w = document.getElementById('toasts');
  if (!w) {
    w = buatEl('div', { id: 'toasts', role: 'status', 'aria-live': 'polite' });
    document.body.append(w);
  }
  return w;
}

/**
 * Shows one short message, replacing any message shown.
 * @param {string} teks
 * @param {string} [jenis] "err" or "danger" for an error
 */
export function tampilkanToast(teks, jenis = '') {
  const galat = jenis === 'err' || jenis === 'danger';
  if (aktif) {
    clearTimeout(aktif.pewaktu);
    aktif.el.remove();
  }
  const el = buatEl(
    'div',
    { class: galat ? 'toast err' : 'toast' },
    buatIkon(galat ? 'alert' : 'check', 18, 2),
    buatEl('span', { class: 'toast-teks' }, teks),
  );
  (wadahToastDialog() ?? wadahHalaman()).append(el);
  const ini = {
    el,
    pewaktu: setTimeout(() => {
      el.remove();
      if (aktif === ini) aktif = null;
    }, galat ? LAMA_TOAST_GALAT : LAMA_TOAST),
  };
  aktif = ini;
}
