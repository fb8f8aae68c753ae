// Outline icons drawn on a 24 by 24 grid in the current text colour.

const NS = 'http://www.w3.org/2000/svg';

/** @typedef {[string, Record<string, string | number>]} Bentuk */

/** @param {string} d @returns {Bentuk} */
const p = (d) => ['path', { d }];
/** @param {number} cx @param {number} cy @param {number} r @returns {Bentuk} */
const o = (cx, cy, r) => ['circle', { cx, cy, r }];
/** @param {number} x @param {number} y @param {number} width @param {number} height @param {number} rx @returns {Bentuk} */
const k = (x, y, width, height, rx) => ['rect', { x, y, width, height, rx }];

/** @type {Record<string, Bentuk[]>} */
const GAMBAR = {
  alert: [p('M10.3 4.3 2.7 17.5A2 2 0 0 0 4.4 20.5h15.2a2 2 0 0 0 1.7-3L13.7 4.3a2 2 0 0 0-3.4 0z'), p('M12 9.5v4'), p('M12 17h.01')],
  bag: [p('M5.5 8h13l-1 11.2a2 2 0 0 1-2 1.8h-7a2 2 0 0 1-2-1.8z'), p('M9 10.5V7a3 3 0 0 1 6 0v3.5')],
  barcode: [p('M4 6v12'), p('M7 6v12'), p('M10 6v12'), p('M14 6v12'), p('M17 6v12'), p('M20 6v12')],
  chat: [p('M20 11.5a7.5 7.5 0 0 1-10.9 6.7L4 19.5l1.3-4.6A7.5 7.5 0 1 1 20 11.5z'), p('M8.5 11.5h.01'), p('M12 11.5h.01'), p('M15.5 11.5h.01')],
  check: [p('M5 12.5l4.5 4.5L19 7.5')],
  clock: [o(12, 12, 8.5), p('M12 7.5V12l3 2')],
  download: [p('M12 4v11'), p('M7.5 10.5 12 15l4.5-4.5'), p('M5 19.5h14')],
  edit: [p('M4 20h4L18.6 9.4a2.1 2.1 0 0 0-3-3L5 17z'), p('M14 8l3 3')],
  inbox: [p('M3.5 13.5 6 6.2A1.5 1.5 0 0 1 7.4 5.2h9.2A1.5 1.5 0 0 1 18 6.2l2.5 7.3v4.3a2 2 0 0 1-2 2h-13a2 2 0 0 1-2-2z'), p('M3.5 13.5H8l1.5 2.5h5l1.5-2.5h4.5')],
  left: [p('M15 5l-7 7 7 7')],
  minus: [p('M5 12h14')],
  pause: [k(6.5, 5, 3.5, 14, 1), k(14, 5, 3.5, 14, 1)],
  plus: [p('M12 5v14'), p('M5 12h14')],
  printer: [p('M7 8.5V3.5h10v5'), p('M7 17H5a2 2 0 0 1-2-2v-4.5a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2V15a2 2 0 0 1-2 2h-2'), k(7, 13.5, 10, 7, 1), p('M17 11.5h.01')],
  refresh: [p('M19.5 10A7.5 7.5 0 0 0 6 7L4.5 8.5'), p('M4.5 4.5v4h4'), p('M4.5 14A7.5 7.5 0 0 0 18 17l1.5-1.5'), p('M19.5 19.5v-4h-4')],
  right: [p('M9 5l7 7-7 7')],
  search: [o(11, 11, 6.5), p('M16 16l4.5 4.5')],
  server: [k(4, 3.5, 16, 7, 1.5), k(4, 13.5, 16, 7, 1.5), p('M8 7h.01'), p('M8 17h.01'), p('M12 7h4'), p('M12 17h4')],
  x: [p('M6 6l12 12'), p('M18 6 6 18')],
};

/** @returns {string[]} the names of all icons */
export function namaIkon() {
  return Object.keys(GAMBAR);
}

/**
 * An outline icon, hidden from assistive technology. An unknown name gives an
 * empty icon of the same size, so a screen never fails over a picture.
 * @param {string} nama
 * @param {number} [ukuran] width and height in pixels
 * @param {number} [tebal] stroke width
 * @returns {SVGSVGElement}
 */
export function buatIkon(nama, ukuran = 18, tebal = 1.8) {
  const svg = /** @type {SVGSVGElement} */ (document.createElementNS(NS, 'svg'));
  const atribut = {
    class: `ico ico-${nama}`,
    width: ukuran,
    height: ukuran,
    viewBox: '0 0 24 24',
    fill: 'none',
    stroke: 'currentColor',
    'stroke-width': tebal,
    'stroke-linecap': 'round',
    'stroke-linejoin': 'round',
    'aria-hidden': 'true',
    focusable: 'false',
  };
  for (const [a, v] of Object.entries(atribut)) svg.setAttribute(a, String(v));
  for (const [tag, attrs] of GAMBAR[nama] ?? []) {
    const el = document.createElementNS(NS, tag);
    for (const [a, v] of Object.entries(attrs)) el.setAttribute(a, String(v));
    svg.append(el);
  }
  return svg;
}
