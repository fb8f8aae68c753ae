// Element builder and the small pieces every screen is made of.
import { buatIkon } from './ikon.js';

/**
 * A child of an element: a node, a value shown as text, a nested list, or an
 * empty value (null, undefined, false, "") that is left out.
 * @typedef {Node | string | number | boolean | null | undefined | DaftarAnak} Anak
 */

/** @typedef {Array<Anak>} DaftarAnak */

/**
 * Flattens children into nodes, dropping empty values.
 * @param {Anak[]} anak
 * @returns {Node[]}
 */
function simpul(anak) {
  /** @type {Node[]} */
  const hasil = [];
  const tambah = (/** @type {Anak} */ a) => {
    if (a == null || a === false || a === '') return;
    if (Array.isArray(a)) {
      for (const b of a) tambah(b);
    } else if (a instanceof Node) {
      hasil.push(a);
    } else {
      hasil.push(document.createTextNode(String(a)));
    }
  };
  for (const a of anak) tambah(a);
  return hasil;
}

/**
 * Builds an element. `class` sets the class name; "on" + an event name with a
 * function adds a listener; true gives an empty attribute; null, undefined and
 * false are skipped; any other value is set as the attribute's text.
 * @param {string} tag
 * @param {Record<string, any> | null} [atribut]
 * @param {...Anak} anak
 * @returns {HTMLElement}
 */
export function buatEl(tag, atribut, ...anak) {
  const el = document.createElement(tag);
  for (const [nama, nilai] of Object.entries(atribut ?? {})) {
    if (nilai == null || nilai === false) continue;
    if (nama === 'class') {
      el.className = String(nilai);
    } else if (nama.startsWith('on') && typeof nilai === 'function') {
      el.addEventListener(nama.slice(2).toLowerCase(), nilai);
    } else {
      el.setAttribute(nama, nilai === true ? '' : String(nilai));
    }
  }
  el.append(...simpul(anak));
  return el;
}

/**
 * Replaces an element's children.
 * @template {Element} T
 * @param {T} el
 * @param {...Anak} anak
 * @returns {T}
 */
export function isiUlang(el, ...anak) {
  el.replaceChildren(...simpul(anak));
  return el;
}

/**
 * Removes all children of an element.
 * @template {Element} T
 * @param {T} el
 * @returns {T}
 */
export function kosongkan(el) {
  el.replaceChildren();
  return el;
}

/** @typedef {'ok' | 'warn' | 'danger' | 'accent' | ''} Level */

/**
 * An inline result box tinted by its level, with the status role.
 * @param {Level | null} level empty or null for neutral
 * @param {string | null} ikon icon name; null shows a small spinner
 * @param {Anak} judul bold title
 * @param {Anak} [teks] text after the title
 * @param {...Anak} tambahan nodes after the text
 * @returns {HTMLElement}
 */
export function kotakHasil(level, ikon, judul, teks, ...tambahan) {
  const tanda = ikon
    ? buatIkon(ikon, 18, 2.2)
    : buatEl('span', { class: 'spin sm', 'aria-hidden': 'true' });
  return buatEl(
    'div',
    { class: level ? `hw-result ${level}` : 'hw-result', role: 'status' },
    buatEl('span', { class: 'hw-result-ic' }, tanda),
    buatEl(
      'div',
      { class: 'hw-result-isi' },
      buatEl('b', null, judul),
      teks == null || teks === '' ? null : buatEl('div', { class: 'hw-result-teks' }, teks),
      tambahan,
    ),
  );
}
