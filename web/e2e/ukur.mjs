// Measures of what a person sees, for the browser tests: the contrast of
// every text against the colours painted behind it, the line boxes and
// clipping of control labels, and the reach of sideways-scrolling previews.
// The functions named `baca…` run inside the page (page.evaluate) and must
// stay self-contained; the rest run in Node on what they return.

/**
 * One element between a text and the root, innermost first.
 * @typedef {object} Lapisan
 * @property {string} latar its used background colour
 * @property {boolean} gambar it has a background image
 * @property {string} filter its filter, or "none"
 */

/**
 * @typedef {object} TeksTerbaca
 * @property {string} teks the text, shortened
 * @property {string} jalur where it is: tag and classes of the element and its parent
 * @property {string} warna the used text colour
 * @property {Lapisan[]} lapisan the element and its ancestors up to the root
 * @property {number} opasitas product of the opacities of the element and its ancestors
 */

/**
 * In the page: every visible text under `akar` (an
 * input's placeholder counts while the input is empty), with its colour and
 * what lies behind it. Texts of disabled controls are left out: an inactive
 * control has no contrast requirement.
 * @param {Element} akar
 * @returns {TeksTerbaca[]}
 */
export function bacaTeks(akar) {
  const nama = (/** @type {Element} */ el) =>
    `${el.tagName.toLowerCase()}${el.classList.length ? '.' + [...el.classList].join('.') : ''}`;
  /** @param {Element} el @param {string} warna @param {string} teks */
  const catat = (el, warna, teks) => {
    /** @type {Lapisan[]} */
    const lapisan = [];
    let opasitas = 1;
    for (let e = /** @type {Element | null} */ (el); e; e = e.parentElement) {
      const cs = getComputedStyle(e);
      opasitas *= Number(cs.opacity);
      lapisan.push({ latar: cs.backgroundColor, gambar: cs.backgroundImage !== 'none', filter: cs.filter });
    }
    return {
      teks: teks.trim().replace(/\s+/g, ' ').slice(0, 48),
      jalur: [el.parentElement ? nama(el.parentElement) : '', nama(el)].filter(Boolean).join(' > '),
      warna,
      lapisan,
      opasitas,
    };
  };
  /** @type {TeksTerbaca[]} */
  const hasil = [];
  const dilihat = new Set();
  const jalan = document.createTreeWalker(akar, NodeFilter.SHOW_TEXT);
  for (let n = jalan.nextNode(); n; n = jalan.nextNode()) {
    const el = n.parentElement;
    if (!el || dilihat.has(el) || !n.textContent?.trim()) continue;
    if (el.closest(':disabled, [aria-disabled="true"], svg')) continue;
    const r = document.createRange();
    r.selectNodeContents(n);
    if (r.getClientRects().length === 0 || getComputedStyle(el).visibility !== 'visible') continue;
    dilihat.add(el);
    hasil.push(catat(el, getComputedStyle(el).color, n.textContent));
  }
  for (const f of akar.querySelectorAll('input, textarea')) {
    const isian = /** @type {HTMLInputElement} */ (f);
    if (isian.disabled || isian.getClientRects().length === 0) continue;
    if (isian.value !== '') hasil.push(catat(isian, getComputedStyle(isian).color, isian.value));
    else if (isian.placeholder) hasil.push({ ...catat(isian, getComputedStyle(isian, '::placeholder').color, isian.placeholder), jalur: `${nama(isian)}::placeholder` });
  }
  return hasil;
}

/**
 * A used colour as sRGB components 0 to 255 and its alpha 0 to 1.
 * @param {string} w "rgb(…)", "rgba(…)" or "color(srgb … / a)"
 * @returns {[number, number, number, number]}
 */
export function uraiWarna(w) {
  let m = /^rgba?\(\s*([\d.]+)[,\s]+([\d.]+)[,\s]+([\d.]+)(?:\s*[,/]\s*([\d.]+)(%?))?\s*\)$/.exec(w);
  if (m) return [Number(m[1]), Number(m[2]), Number(m[3]), m[4] === undefined ? 1 : Number(m[4]) / (m[5] ? 100 : 1)];
  m = /^color\(srgb\s+([\d.e-]+)\s+([\d.e-]+)\s+([\d.e-]+)(?:\s*\/\s*([\d.]+)(%?))?\s*\)$/.exec(w);
  if (m) return [Number(m[1]) * 255, Number(m[2]) * 255, Number(m[3]) * 255, m[4] === undefined ? 1 : Number(m[4]) / (m[5] ? 100 : 1)];
  throw new Error(`colour not understood: ${w}`);
}

/**
 * Paints `atas` with its alpha over the opaque `bawah`.
 * @param {number[]} atas
 * @param {number[]} bawah
 * @returns {[number, number, number, number]}
 */
function tumpuk(atas, bawah) {
  const a = atas[3];
  return [0, 1, 2].map((i) => atas[i] * a + bawah[i] * (1 - a)).concat(1);
}

/** @param {number[]} w sRGB 0 to 255 @returns {number} relative luminance (WCAG 2) */
function luminans(w) {
  const [r, g, b] = w.slice(0, 3).map((c) => {
    const s = c / 255;
    return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

/**
 * The contrast ratio (WCAG 2) of two colours.
 * @param {string | number[]} a
 * @param {string | number[]} b
 */
export function rasio(a, b) {
  const [la, lb] = [a, b].map((w) => luminans(typeof w === 'string' ? uraiWarna(w) : w));
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}

/**
 * The factor of a filter made of brightness functions (CSS brightness
 * scales the sRGB components), or null for any other filter.
 * @param {string} f
 * @returns {number | null}
 */
function terang(f) {
  if (f === 'none') return 1;
  const fungsi = f.trim().split(/\s+(?=[a-z-]+\()/);
  let k = 1;
  for (const fn of fungsi) {
    const m = /^brightness\(([\d.]+)(%?)\)$/.exec(fn);
    if (!m) return null;
    k *= Number(m[1]) / (m[2] ? 100 : 1);
  }
  return k;
}

/** @param {number[]} w @param {number} k */
const cerahkan = (w, k) => [...w.slice(0, 3).map((c) => Math.min(255, c * k)), w[3]];

/**
 * The contrast of a text read by `bacaTeks` against what is painted behind
 * it: the background colours stacked from the first opaque one inwards (the
 * page's canvas, white, when none is opaque), each brightened by the filters
 * of its own element and those outside it, and the text's colour faded by
 * the opacities and brightened by every filter it is drawn with. Null when
 * the colours alone cannot tell: a background image behind the text, or a
 * filter other than brightness.
 * @param {TeksTerbaca} t
 * @returns {{ rasio: number, depan: number[], belakang: number[] } | null}
 */
export function kontrasTeks(t) {
  const faktor = t.lapisan.map((l) => terang(l.filter));
  if (faktor.includes(null)) return null;
  /** @type {number[]} from each element outwards */
  const kumulatif = [];
  for (let i = faktor.length - 1, k = 1; i >= 0; i--) kumulatif[i] = k *= /** @type {number} */ (faktor[i]);
  const buram = t.lapisan.findIndex((l) => uraiWarna(l.latar)[3] >= 1);
  const dipakai = buram < 0 ? t.lapisan : t.lapisan.slice(0, buram + 1);
  if (dipakai.some((l) => l.gambar)) return null;
  let belakang = [255, 255, 255, 1];
  for (let i = dipakai.length - 1; i >= 0; i--) belakang = tumpuk(cerahkan(uraiWarna(dipakai[i].latar), kumulatif[i]), belakang);
  const [r, g, b, a] = cerahkan(uraiWarna(t.warna), kumulatif[0] ?? 1);
  const depan = tumpuk([r, g, b, a * t.opasitas], belakang);
  return { rasio: rasio(depan, belakang), depan, belakang };
}

/**
 * The texts whose contrast is below `batas`, or that cannot be judged from
 * colours alone, as readable lines.
 * @param {TeksTerbaca[]} daftar
 * @param {number} [batas]
 * @returns {string[]}
 */
export function kontrasKurang(daftar, batas = 4.5) {
  const rgb = (/** @type {number[]} */ w) => `rgb(${w.slice(0, 3).map((c) => Math.round(c)).join(', ')})`;
  return daftar.flatMap((t) => {
    const k = kontrasTeks(t);
    if (!k) return [`"${t.teks}" (${t.jalur}): a background image or filter behind the text`];
    return k.rasio < batas ? [`"${t.teks}" (${t.jalur}): ${rgb(k.depan)} on ${rgb(k.belakang)} is ${k.rasio.toFixed(2)}:1`] : [];
  });
}

/**
 * In the page: labels that wrap, are cut or stand outside the window. A label
 * is the text of a button (options of a radio group excepted: their names may
 * end in an ellipsis), of a step of the step bar, or an empty field's
 * placeholder. Also every scroll box under the element that is wider than
 * itself (a preview's box excepted) and every element of the step bar that
 * overlaps its neighbour.
 * @param {Element} akar
 * @returns {string[]}
 */
export function bacaLabel(akar) {
  /** @type {string[]} */
  const salah = [];
  const lebarJendela = document.documentElement.clientWidth;
  /** @param {Element} el */
  const kotakTeks = (el) => {
    /** @type {DOMRect[]} */
    const kotak = [];
    const jalan = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (let n = jalan.nextNode(); n; n = jalan.nextNode()) {
      if (!n.textContent?.trim()) continue;
      const r = document.createRange();
      r.selectNodeContents(n);
      kotak.push(...[...r.getClientRects()].filter((k) => k.width > 0));
    }
    return kotak;
  };
  /** @param {DOMRect[]} kotak */
  const jumlahBaris = (kotak) => {
    const urut = [...kotak].sort((a, b) => a.top - b.top);
    let baris = 0;
    let bawah = -Infinity;
    for (const k of urut) {
      if (k.top >= bawah - 1) {
        baris += 1;
        bawah = k.bottom;
      } else {
        bawah = Math.max(bawah, k.bottom);
      }
    }
    return baris;
  };
  /** @param {Element} el @param {string} teks */
  const periksa = (el, teks) => {
    const kotak = kotakTeks(el);
    if (kotak.length === 0) {
      salah.push(`"${teks}": not shown`);
      return;
    }
    const baris = jumlahBaris(kotak);
    if (baris !== 1) salah.push(`"${teks}": ${baris} line boxes`);
    const b = el.getBoundingClientRect();
    const cs = getComputedStyle(el);
    const kiri = b.left + Number.parseFloat(cs.borderLeftWidth);
    const kanan = b.right - Number.parseFloat(cs.borderRightWidth);
    for (const k of kotak) {
      if (k.left < kiri - 0.5 || k.right > kanan + 0.5) salah.push(`"${teks}": text ${k.left.toFixed(1)}–${k.right.toFixed(1)} outside its box ${kiri.toFixed(1)}–${kanan.toFixed(1)}`);
      if (k.left < -0.5 || k.right > lebarJendela + 0.5) salah.push(`"${teks}": text ${k.left.toFixed(1)}–${k.right.toFixed(1)} outside the window 0–${lebarJendela}`);
    }
  };

  for (const tombol of akar.querySelectorAll('button')) {
    if (tombol.getClientRects().length === 0 || tombol.closest('[role="radiogroup"]')) continue;
    const teks = tombol.textContent?.trim() ?? '';
    if (teks) periksa(tombol, teks);
  }
  for (const lbl of akar.querySelectorAll('.steps .step .lbl')) periksa(lbl, lbl.textContent?.trim() ?? '');
  for (const bar of akar.querySelectorAll('.steps')) {
    const r = bar.getBoundingClientRect();
    const anak = [...bar.children].map((a) => a.getBoundingClientRect());
    anak.forEach((a, i) => {
      if (a.left < r.left - 0.5 || a.right > r.right + 0.5) salah.push(`step bar: item ${i + 1} outside the bar`);
      if (i > 0 && a.left < anak[i - 1].right - 0.5) salah.push(`step bar: item ${i + 1} overlaps item ${i}`);
    });
  }

  const kanvas = document.createElement('canvas').getContext('2d');
  for (const f of akar.querySelectorAll('input[placeholder]')) {
    const isian = /** @type {HTMLInputElement} */ (f);
    if (isian.value !== '' || isian.getClientRects().length === 0 || !kanvas) continue;
    const ph = getComputedStyle(isian, '::placeholder');
    kanvas.font = `${ph.fontStyle} ${ph.fontWeight} ${ph.fontSize} ${ph.fontFamily}`;
    const lebar = kanvas.measureText(isian.placeholder).width;
    const cs = getComputedStyle(isian);
    const ruang = isian.clientWidth - Number.parseFloat(cs.paddingLeft) - Number.parseFloat(cs.paddingRight);
    if (lebar > ruang + 0.5) salah.push(`placeholder "${isian.placeholder}": ${lebar.toFixed(1)} px in a field of ${ruang.toFixed(1)} px`);
    if (Number.parseFloat(ph.fontSize) < 12) salah.push(`placeholder "${isian.placeholder}": ${ph.fontSize} type`);
  }

  for (const el of [akar, ...akar.querySelectorAll('*')]) {
    const ox = getComputedStyle(el).overflowX;
    if ((ox === 'auto' || ox === 'scroll') && !el.matches('.rcpt-wrap') && el.scrollWidth > el.clientWidth + 1) {
      salah.push(`${el.tagName.toLowerCase()}.${[...el.classList].join('.')}: ${el.scrollWidth} px of content in ${el.clientWidth} px`);
    }
  }
  const d = akar.getBoundingClientRect();
  if (d.left < -0.5 || d.right > lebarJendela + 0.5) salah.push(`${akar.tagName.toLowerCase()}: ${d.left.toFixed(1)}–${d.right.toFixed(1)} outside the window 0–${lebarJendela}`);
  for (const anak of akar.children) {
    const a = anak.getBoundingClientRect();
    if (a.width > 0 && (a.left < d.left - 0.5 || a.right > d.right + 0.5)) salah.push(`${anak.className}: wider than ${akar.tagName.toLowerCase()}`);
  }
  return salah;
}

/**
 * In the page: for each paper preview under the element, where its paper
 * stands in its scroll box with the box scrolled fully left and fully right
 * (positions relative to the box's padding edge), and whether the paper's
 * text is wider than the paper.
 * @param {Element} akar
 * @returns {Array<{ kiri: number, kanan: number, lebarKotak: number, teksLebih: number }>}
 */
export function bacaPratinjau(akar) {
  return [...akar.querySelectorAll('.rcpt-wrap')].map((kotak) => {
    const kertas = /** @type {HTMLElement} */ (kotak.querySelector('.paper'));
    const pre = /** @type {HTMLElement} */ (kertas.querySelector('pre'));
    const tepi = () => kotak.getBoundingClientRect().left + kotak.clientLeft;
    kotak.scrollLeft = 0;
    const kiri = kertas.getBoundingClientRect().left - tepi();
    kotak.scrollLeft = kotak.scrollWidth;
    const kanan = kertas.getBoundingClientRect().right - tepi();
    kotak.scrollLeft = 0;
    return { kiri, kanan, lebarKotak: kotak.clientWidth, teksLebih: pre.scrollWidth - pre.clientWidth };
  });
}
