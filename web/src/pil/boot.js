// The boot box of a page: while a page starts its box says it is loading; a
// page that cannot start shows the message there with a way to try again.
import { aturKunciToken, jadiError } from './api.js';
import { buatIkon } from './ikon.js';
import { buatEl, isiUlang } from './kit.js';
import { siapkanPlatform } from './platform.js';
import { pasangTata } from './tata.js';
import { pantauTemaSistem } from './tema.js';

/**
 * The boot of a page: layout classes, the system theme, the page's access
 * token key, then the platform. Inside the shell every store-server request
 * must go through its bridge, so nothing may ask the server before this
 * resolves. A failure is shown in the boot box.
 * @param {string} kunciToken "token" for the cashier page, "admin_token" for the owner pages
 * @returns {Promise<boolean>} whether the page may go on
 */
export async function mulaiHalaman(kunciToken) {
  document.documentElement.dataset.versi = __VERSI_APLIKASI__;
  pasangTata();
  pantauTemaSistem();
  aturKunciToken(kunciToken);
  try {
    await siapkanPlatform();
    return true;
  } catch (e) {
    console.error(e);
    tampilkanGagalBoot(jadiError(e).message);
    return false;
  }
}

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
