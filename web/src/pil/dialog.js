// Modal dialogs on the <dialog> element. Open dialogs form a stack: only the
// topmost one answers Escape, the earlier ones are marked "covered" until it
// closes. Escape is handled here (the key's default is cancelled) so that a
// dialog held open by `tahan` stays open however often the key is pressed;
// browsers that guard the dialog's own cancel event against repeated Escape
// would otherwise close it anyway.
import { buatIkon } from './ikon.js';
import { buatEl } from './kit.js';

/**
 * @typedef {object} Catatan
 * @property {HTMLDialogElement} dlg
 * @property {() => void} minta close unless the dialog is held open
 * @property {Element} wadah the dialog's message area for toasts
 */

/** @type {Catatan[]} */
const tumpukan = [];
let escapeTerpasang = false;
let nomor = 0;

function tandaiTertutup() {
  tumpukan.forEach((c, i) => c.dlg.classList.toggle('covered', i < tumpukan.length - 1));
}

function pasangEscape() {
  if (escapeTerpasang) return;
  escapeTerpasang = true;
  globalThis.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape' || e.isComposing || e.defaultPrevented) return;
    const atas = tumpukan[tumpukan.length - 1];
    if (!atas) return;
    e.preventDefault();
    atas.minta();
  });
}

/** @returns {Element | null} the message area of the topmost open dialog */
export function wadahToastDialog() {
  const atas = tumpukan[tumpukan.length - 1];
  return atas ? atas.wadah : null;
}

/**
 * A click counts as one on the backdrop when it starts and ends outside the
 * dialog's box; a drag that starts inside (selecting text) does not.
 * @param {MouseEvent} e
 * @param {HTMLDialogElement} dlg
 */
function diLuar(e, dlg) {
  if (e.target !== dlg) return false;
  const r = dlg.getBoundingClientRect();
  return e.clientX < r.left || e.clientX > r.right || e.clientY < r.top || e.clientY > r.bottom;
}

/**
 * Opens a built dialog element as a modal and wires its ways of closing.
 * @param {HTMLDialogElement} dlg
 * @param {{ tahan?: (() => boolean) | null, onClose?: (() => void) | null, tutupLuar: boolean }} opsi
 * @returns {{ tutup: () => void, minta: () => void }} close, and close unless held open
 */
function buka(dlg, { tahan, onClose, tutupLuar }) {
  const wadah = buatEl('div', { class: 'toasts', role: 'status', 'aria-live': 'polite' });
  dlg.append(wadah);
  let selesai = false;
  const tutup = () => {
    if (selesai) return;
    selesai = true;
    const i = tumpukan.indexOf(catatan);
    if (i >= 0) tumpukan.splice(i, 1);
    tandaiTertutup();
    if (dlg.open) dlg.close();
    dlg.remove();
    try {
      onClose?.();
    } catch (e) {
      console.error(e);
    }
  };
  const minta = () => {
    if (selesai) return;
    if (tahan && tahan()) return;
    tutup();
  };
  /** @type {Catatan} */
  const catatan = { dlg, minta, wadah };

  dlg.addEventListener('cancel', (e) => {
    e.preventDefault();
    minta();
  });
  // Closed by the page itself (a form with method "dialog", say).
  dlg.addEventListener('close', tutup);
  if (tutupLuar) {
    let mulaiLuar = false;
    dlg.addEventListener('pointerdown', (e) => {
      mulaiLuar = diLuar(e, dlg);
    });
    dlg.addEventListener('click', (e) => {
      const luar = mulaiLuar && diLuar(e, dlg);
      mulaiLuar = false;
      if (luar) minta();
    });
  }

  pasangEscape();
  document.body.append(dlg);
  tumpukan.push(catatan);
  tandaiTertutup();
  dlg.showModal();
  // The dialog itself takes the focus unless a control inside asks for it,
  // so that opening one does not put a focus ring on its close button.
  if (!dlg.querySelector('[autofocus]')) {
    dlg.tabIndex = -1;
    dlg.focus();
  }
  return { tutup, minta };
}

/**
 * @typedef {object} OpsiDialog
 * @property {string} [title] heading text; the accessible label when `kepala` is given
 * @property {Element | null} [kepala] element shown in place of the heading text
 * @property {'wide' | 'mid' | ''} [size]
 * @property {number | null} [lebar] width in pixels, at most the window's width
 * @property {boolean} [penuh] full screen in the mobile layout
 * @property {string} [bodyKelas] extra class of the body
 * @property {import('./kit.js').Anak} [body]
 * @property {import('./kit.js').Anak[] | null} [foot] elements of the footer row; empty entries skipped
 * @property {(() => boolean) | null} [tahan] while it gives true, Escape, the close button and the backdrop do nothing
 * @property {(() => void) | null} [onClose] called once on every close
 */

/**
 * Opens a modal dialog with a heading row, a body and a footer row.
 * @param {OpsiDialog} [opsi]
 * @returns {{ dlg: HTMLDialogElement, close: () => void }}
 */
export function bukaDialog({
  title = '',
  kepala = null,
  size = '',
  lebar = null,
  penuh = false,
  bodyKelas = '',
  body = null,
  foot = null,
  tahan = null,
  onClose = null,
} = {}) {
  const idJudul = `dlg-judul-${++nomor}`;
  /** @type {() => void} */
  let minta = () => {};
  const tombolTutup = buatEl(
    'button',
    { type: 'button', class: 'xclose', 'aria-label': 'Tutup', title: 'Tutup', onclick: () => minta() },
    buatIkon('x', 18, 2),
  );
  const kelas = ['dlg', size, penuh ? 'penuh' : ''].filter(Boolean).join(' ');
  const dlg = /** @type {HTMLDialogElement} */ (
    buatEl(
      'dialog',
      {
        class: kelas,
        'aria-labelledby': kepala ? null : idJudul,
        'aria-label': kepala ? title : null,
      },
      buatEl('div', { class: 'dhead' }, kepala ?? buatEl('h2', { id: idJudul, class: 'dtitle' }, title), tombolTutup),
      buatEl('div', { class: bodyKelas ? `dbody ${bodyKelas}` : 'dbody' }, body),
      buatEl('div', { class: 'dfoot' }, foot ?? []),
    )
  );
  // The stylesheet keeps the width inside the window and lets the mobile
  // full-screen layout win over it.
  if (typeof lebar === 'number' && lebar > 0) dlg.style.setProperty('--lebar', `${lebar}px`);
  const dibuka = buka(dlg, { tahan, onClose, tutupLuar: true });
  minta = dibuka.minta;
  return { dlg, close: dibuka.tutup };
}

/**
 * Opens a page-sized modal dialog holding one node. Escape and `close` close
 * it; a click outside does not.
 * @param {{ title?: string, isi?: import('./kit.js').Anak, onClose?: (() => void) | null }} [opsi]
 * @returns {{ dlg: HTMLDialogElement, close: () => void }}
 */
export function bukaDialogPenuh({ title = '', isi = null, onClose = null } = {}) {
  const dlg = /** @type {HTMLDialogElement} */ (
    buatEl('dialog', { class: 'dlg halaman', 'aria-label': title }, isi)
  );
  const { tutup } = buka(dlg, { tahan: null, onClose, tutupLuar: false });
  return { dlg, close: tutup };
}
