// The boot box of a page: while a page starts its box says it is loading; a
// page that cannot start shows the message there with a way to try again.
import { buatIkon } from './ikon.js';
import { buatEl, isiUlang } from './kit.js';

/**
 * Replaces the page's boot box content with a failure message and a
 * "Coba lagi" button that reloads the page.
 * @param {string} pesan
 * @returns {HTMLElement} the boot box
 */
export function tampilkanGagalBoot(pesan) {
  let kotak = /** @type {HTMLElement | null} */ (document.querySelector('#app .boot-box'));
  if (!kotak) {
    kotak = buatEl('div', { class: 'boot-box', role: 'status' });
    const app = document.getElementById('app') ?? document.body;
    isiUlang(app, buatEl('div', { class: 'main boot' }, kotak));
  }
  kotak.classList.add('gagal');
  return isiUlang(
    kotak,
    buatIkon('alert', 28, 2),
    buatEl('b', null, pesan),
    buatEl(
      'button',
      { type: 'button', class: 'btn primary', onclick: () => globalThis.location.reload() },
      buatIkon('refresh'),
      'Coba lagi',
    ),
  );
}
