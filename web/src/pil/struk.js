// Receipts, return receipts and the shift recap as lines of printable ASCII
// laid out with spaces for a column count, and the ESC/POS byte stream a
// receipt printer receives. Everything here is a pure function of its
// arguments: the same records always give the same lines.
//
// The records come from the store server and are normally complete. When a
// field is missing or unreadable the builders still never throw and never
// print "NaN", "undefined" or "Invalid Date": a moment that cannot be read
// prints as an empty text, missing lists print no rows, an unreadable amount
// prints as Rp0, and a due date that cannot be computed is left out.

import { bulat, formatJumlah, formatRupiah, tanggalZona, bagianWaktuZona, zonaWaktuBawaan } from './angka.js';

/**
 * @typedef {object} SaleLine
 * @property {string} [product_name]
 * @property {number|string} [qty]
 * @property {string} [uom_code]
 * @property {number|string} [unit_price]
 * @property {number|string} [line_total]
 */

/**
 * @typedef {object} Payment
 * @property {string} [method] "tunai", "transfer", "qris" or "tempo"
 * @property {number|string} [amount]
 * @property {boolean} [is_change] the change row, always cash
 * @property {string|null} [ref_no]
 * @property {string|null} [issuer]
 */

/**
 * @typedef {object} Sale
 * @property {string} [kind] "sale" or "return"
 * @property {string} [receipt_no]
 * @property {string} [created_at] ISO 8601 moment
 * @property {string|null} [ref_receipt_no]
 * @property {string|null} [return_reason]
 * @property {SaleLine[]} [lines]
 * @property {number|string} [subtotal]
 * @property {number|string} [discount]
 * @property {number|string} [total]
 * @property {Payment[]} [payments]
 */

/**
 * @typedef {object} Tenant
 * @property {string} [name]
 * @property {string|null} [time_zone]
 * @property {string|null} [receipt_header]
 * @property {string|null} [receipt_footer]
 * @property {number|string|null} [receipt_feed]
 */

/**
 * @typedef {object} Branch
 * @property {string} [name]
 * @property {string|null} [address]
 * @property {string|null} [phone]
 * @property {string|null} [receipt_footer]
 */

/**
 * @typedef {object} Terminal
 * @property {string} [code]
 */

/**
 * @typedef {object} Customer
 * @property {string} [kind] "eceran" or "langganan"
 * @property {string} [name]
 * @property {number|string|null} [term_days]
 */

/**
 * @typedef {object} ReceiptContext
 * @property {Tenant} [tenant]
 * @property {Branch} [branch]
 * @property {Terminal} [terminal]
 * @property {string} [cashier] the cashier's display name
 * @property {Customer|null} [customer]
 */

/**
 * @typedef {object} Shift
 * @property {string} [opened_at]
 * @property {string|null} [closed_at]
 * @property {number|string} [opening_cash]
 * @property {number|string} [expected_cash]
 * @property {number|string} [counted_cash]
 * @property {number|string} [variance]
 */

/**
 * @typedef {object} CashMove
 * @property {string} [kind] "masuk" or "keluar"
 * @property {string} [reason]
 * @property {number|string} [amount]
 */

/**
 * @typedef {object} RecapItem
 * @property {string} [name]
 * @property {number|string} [qty]
 * @property {string} [uom]
 */

/**
 * @typedef {object} ShiftRecap
 * @property {number|string} [transaksi]
 * @property {number|string} [retur]
 * @property {number|string} [omzet]
 * @property {Record<string, number|string>} [perMethod] method name to amount, printed in key order
 * @property {number|string} [tunai]
 * @property {number|string} [kasMasuk]
 * @property {number|string} [kasKeluar]
 * @property {number|string} [cicilan]
 * @property {CashMove[]} [moves]
 * @property {RecapItem[]} [items]
 */

/**
 * @typedef {object} OpsiEscPos
 * @property {unknown} [umpan] blank lines fed at the end: truncated, 0 to 20; absent gives 4, unreadable gives 0
 * @property {boolean} [pisau] cut the paper
 * @property {boolean} [laci] pulse the cash drawer
 */

/**
 * Columns per paper width in mm; its keys are the only valid paper widths.
 * @type {Readonly<Record<number, number>>}
 */
export const KOLOM_KERTAS = Object.freeze({ 58: 32, 80: 48, 88: 48 });

/**
 * Characters folded to printable ASCII instead of printing as "?".
 * @type {Readonly<Record<string, string>>}
 */
export const PENGGANTI_ASCII = Object.freeze({
  '\u2014': '-',
  '\u2013': '-',
  '\u2012': '-',
  '\u2212': '-',
  '\u00B7': '.',
  '\u2022': '*',
  '\u2026': '...',
  '\u201C': '"',
  '\u201D': '"',
  '\u201E': '"',
  '\u2018': "'",
  '\u2019': "'",
  '\u201A': "'",
  '\u00A0': ' ',
  '\u202F': ' ',
  '\u2009': ' ',
  '\u00D7': 'x',
  '\u2265': '>=',
  '\u2264': '<=',
});

/** The footer printed when neither the branch nor the store has one. */
export const kakiStrukBawaan = 'Terima kasih. Barang yang sudah dibeli dapat ditukar dalam 3 hari dengan struk ini.';

/**
 * Any value as text: absent values are empty.
 * @param {unknown} nilai
 * @returns {string}
 */
function teks(nilai) {
  if (nilai === undefined || nilai === null) return '';
  try {
    return String(nilai);
  } catch {
    return '';
  }
}

/**
 * @param {unknown} nilai
 * @returns {Record<string, any>} the value when it is an object, else an empty one
 */
function rekaman(nilai) {
  return nilai !== null && typeof nilai === 'object' ? /** @type {Record<string, any>} */ (nilai) : {};
}

/**
 * @param {unknown} nilai
 * @returns {any[]} the value when it is an array, else an empty one
 */
function daftar(nilai) {
  return Array.isArray(nilai) ? nilai : [];
}

/**
 * A whole number in plain decimal digits without grouping.
 * @param {unknown} nilai
 * @returns {string}
 */
function digitPolos(nilai) {
  return BigInt(bulat(nilai)).toString();
}

/**
 * The text folded to printable ASCII (codes 32 to 126), walked by code point:
 * characters of `PENGGANTI_ASCII` become their replacement, other printable
 * ASCII stays, every other code point (tab, line breaks, accented letters,
 * emoji) becomes one "?". An absent text is empty.
 * @param {unknown} text
 * @returns {string}
 */
export function keAscii(text) {
  let hasil = '';
  for (const ch of teks(text)) {
    if (Object.hasOwn(PENGGANTI_ASCII, ch)) {
      hasil += PENGGANTI_ASCII[ch];
    } else {
      const kode = ch.codePointAt(0);
      hasil += kode >= 32 && kode <= 126 ? ch : '?';
    }
  }
  return hasil;
}

/**
 * The first n characters of the text when it is longer, else the text.
 * @param {unknown} text
 * @param {number} n
 * @returns {string}
 */
export function potong(text, n) {
  const t = teks(text);
  return t.length > n ? t.slice(0, Math.max(0, n)) : t;
}

/**
 * The text cut to n and centred: floor((n - length) / 2) spaces in front,
 * nothing behind.
 * @param {unknown} text
 * @param {number} n
 * @returns {string}
 */
export function tengah(text, n) {
  const t = potong(text, n);
  return ' '.repeat(Math.max(0, Math.floor((n - t.length) / 2))) + t;
}

/**
 * Word wrap. The first line has room for n characters, every later line for
 * n minus the indent and gets the indent in front. A word longer than the room
 * of the line it starts is cut to that room and the rest of it is dropped. A
 * text without words gives no lines.
 * @param {unknown} text
 * @param {number} n
 * @param {string} [indent]
 * @returns {string[]}
 */
export function pecahKata(text, n, indent = '') {
  const kata = teks(text).split(/\s+/).filter(Boolean);
  // An indent that leaves no room would make every later line too long.
  const awalan = indent.length >= n ? indent.slice(0, Math.max(0, n - 1)) : indent;
  const ruangLanjut = Math.max(1, n - awalan.length);
  /** @type {string[]} */
  const baris = [];
  /** @type {string|null} */
  let kini = null;
  let ruang = Math.max(1, n);
  for (const k of kata) {
    if (kini !== null && kini.length + 1 + k.length <= ruang) {
      kini += ` ${k}`;
      continue;
    }
    if (kini !== null) baris.push(kini);
    ruang = baris.length === 0 ? Math.max(1, n) : ruangLanjut;
    kini = k.length > ruang ? k.slice(0, ruang) : k;
  }
  if (kini !== null) baris.push(kini);
  return baris.map((b, i) => (i === 0 ? b : awalan + b));
}

/**
 * Two texts on one line, the right one ending in the last column, when they
 * fit with at least one space between; otherwise the left text is wrapped
 * keeping its leading spaces as indent and the right text follows on a line
 * of its own, right-aligned and cut to n.
 * @param {unknown} left
 * @param {unknown} right
 * @param {number} n
 * @returns {string[]}
 */
export function duaKolom(left, right, n) {
  const kiri = teks(left);
  const kanan = teks(right);
  if (kiri.length + 1 + kanan.length <= n) {
    return [kiri + ' '.repeat(n - kiri.length - kanan.length) + kanan];
  }
  let indent = /^ */.exec(kiri)[0];
  if (indent.length >= n) indent = indent.slice(0, Math.max(0, n - 1));
  const hasil = pecahKata(kiri, n - indent.length).map((b) => indent + b);
  hasil.push(' '.repeat(Math.max(0, n - kanan.length)) + potong(kanan, n));
  return hasil;
}

/**
 * Appends a block of centred text to the target: each line of the text that
 * is blank adds an empty line, any other is folded, wrapped at n and centred.
 * @param {string[]} target
 * @param {unknown} text
 * @param {number} n
 * @returns {string[]} the target
 */
export function blokTengah(target, text, n) {
  for (const bagian of teks(text).split('\n')) {
    if (bagian.trim() === '') {
      target.push('');
      continue;
    }
    for (const b of pecahKata(keAscii(bagian), n)) target.push(tengah(b, n));
  }
  return target;
}

/**
 * The text with its first character in upper case, the rest unchanged.
 * @param {unknown} text
 * @returns {string}
 */
export function hurufAwalBesar(text) {
  const t = teks(text);
  if (t === '') return '';
  const awal = String.fromCodePoint(t.codePointAt(0));
  return awal.toUpperCase() + t.slice(awal.length);
}

/**
 * A moment as "DD/MM/YY, HH.MM" in the zone, 24-hour clock. A moment that
 * cannot be read, or a zone the platform does not know, gives an empty text.
 * @param {unknown} moment ISO 8601 text or a Date
 * @param {string} [zone]
 * @returns {string}
 */
export function waktuStruk(moment, zone) {
  try {
    const w = bagianWaktuZona(/** @type {any} */ (moment), zone ?? zonaWaktuBawaan);
    return `${w.hari}/${w.bulan}/${w.tahun.slice(-2)}, ${w.jam}.${w.menit}`;
  } catch {
    return '';
  }
}

/**
 * The customer's payment term in whole days: 14 when there is no customer or
 * it has no `term_days`; null when `term_days` is there but is not a number.
 * @param {unknown} customer
 * @returns {number|null}
 */
function hariTempo(customer) {
  const hari = rekaman(customer).term_days;
  if (hari === undefined || hari === null || (typeof hari === 'string' && hari.trim() === '')) return 14;
  const x = typeof hari === 'number' || typeof hari === 'string' ? Number(hari) : NaN;
  return Number.isFinite(x) ? Math.trunc(x) : null;
}

/**
 * The due date of a sale with a "tempo" payment as "DD/MM/YYYY": the sale's
 * calendar date in the zone plus the customer's `term_days` (14 without a
 * customer or term). Null when no payment is "tempo", and also when the sale's
 * moment, the zone or the term cannot be read.
 * @param {Sale} sale
 * @param {Customer|null} [customer]
 * @param {string} [zone]
 * @returns {string|null}
 */
export function jatuhTempoStruk(sale, customer, zone) {
  const s = rekaman(sale);
  if (!daftar(s.payments).some((p) => rekaman(p).method === 'tempo')) return null;
  const hari = hariTempo(customer);
  if (hari === null || s.created_at === undefined) return null;
  let tanggal;
  try {
    tanggal = tanggalZona(s.created_at, zone ?? zonaWaktuBawaan);
  } catch {
    return null;
  }
  const [th, bl, tg] = tanggal.split('-').map(Number);
  const jatuh = new Date(0);
  jatuh.setUTCFullYear(th, bl - 1, tg + hari);
  if (Number.isNaN(jatuh.getTime())) return null;
  const dd = String(jatuh.getUTCDate()).padStart(2, '0');
  const mm = String(jatuh.getUTCMonth() + 1).padStart(2, '0');
  const yyyy = String(jatuh.getUTCFullYear()).padStart(4, '0');
  return `${dd}/${mm}/${yyyy}`;
}

/**
 * The name printed for the store: the branch's name, else the store's, else "Toko".
 * @param {ReceiptContext} context
 * @returns {string}
 */
export function namaTokoStruk(context) {
  const ctx = rekaman(context);
  return teks(rekaman(ctx.branch).name) || teks(rekaman(ctx.tenant).name) || 'Toko';
}

/**
 * The store's time zone, else "Asia/Makassar".
 * @param {ReceiptContext} context
 * @returns {string}
 */
export function zonaStruk(context) {
  return teks(rekaman(rekaman(context).tenant).time_zone) || zonaWaktuBawaan;
}

/**
 * The default receipt header: the store name in upper case, the branch's
 * address and the branch's phone, each trimmed, empty ones left out, joined
 * by line feeds.
 * @param {ReceiptContext} context
 * @returns {string}
 */
export function kepalaStrukBawaan(context) {
  const cabang = rekaman(rekaman(context).branch);
  return [namaTokoStruk(context).toUpperCase(), teks(cabang.address), teks(cabang.phone)]
    .map((b) => b.trim())
    .filter((b) => b !== '')
    .join('\n');
}

/**
 * The lines of the receipt of a sale or a return.
 * @param {Sale} sale
 * @param {ReceiptContext} context
 * @param {number} [columns]
 * @returns {string[]}
 */
export function barisStruk(sale, context, columns = 32) {
  const n = columns;
  const s = rekaman(sale);
  const ctx = rekaman(context);
  const toko = rekaman(ctx.tenant);
  const cabang = rekaman(ctx.branch);
  const pelanggan = ctx.customer !== null && typeof ctx.customer === 'object' ? ctx.customer : null;
  const zona = zonaStruk(ctx);
  const pemisah = '-'.repeat(n);
  /** @type {string[]} */
  const baris = [];
  /** @param {string} a @param {string} b */
  const pasang = (a, b) => {
    baris.push(...duaKolom(a, b, n));
  };

  const kepala = teks(toko.receipt_header).trim();
  blokTengah(baris, kepala !== '' ? kepala : kepalaStrukBawaan(ctx), n);
  baris.push(pemisah);
  if (s.kind === 'return') baris.push(tengah('** RETUR BARANG **', n));
  pasang(keAscii(s.receipt_no), waktuStruk(s.created_at, zona));
  const kasir = teks(ctx.cashier);
  pasang(`Kasir: ${kasir !== '' ? keAscii(kasir) : '-'}`, keAscii(rekaman(ctx.terminal).code));
  if (pelanggan && pelanggan.kind === 'langganan') {
    baris.push(...pecahKata(`Plgn : ${keAscii(pelanggan.name)}`, n, ' '.repeat(7)));
  }
  if (teks(s.ref_receipt_no) !== '') baris.push(potong(`Retur dari ${keAscii(s.ref_receipt_no)}`, n));
  if (teks(s.return_reason) !== '') {
    baris.push(...pecahKata(`Alasan: ${keAscii(s.return_reason)}`, n, ' '.repeat(8)));
  }
  baris.push(pemisah);

  for (const item of daftar(s.lines)) {
    const l = rekaman(item);
    baris.push(...pecahKata(keAscii(l.product_name), n));
    pasang(
      `  ${formatJumlah(l.qty)} ${keAscii(l.uom_code)} x ${formatRupiah(l.unit_price)}`,
      formatRupiah(l.line_total),
    );
  }
  baris.push(pemisah);

  if (bulat(s.discount) !== 0) {
    pasang('Subtotal', formatRupiah(s.subtotal));
    pasang('Diskon', `-${formatRupiah(s.discount)}`);
  }
  pasang('TOTAL', formatRupiah(s.total));
  const bayar = daftar(s.payments).map(rekaman);
  for (const p of bayar) {
    if (p.is_change) continue;
    pasang(hurufAwalBesar(keAscii(p.method)), formatRupiah(p.amount));
    if (teks(p.ref_no) !== '') pasang(keAscii(`  Ref ${teks(p.issuer)}`.trimEnd()), keAscii(p.ref_no));
  }
  const kembali = bayar.filter((p) => p.is_change).reduce((jumlah, p) => jumlah + Math.abs(bulat(p.amount)), 0);
  if (kembali !== 0) pasang('Kembali', formatRupiah(kembali));
  const jatuhTempo = jatuhTempoStruk(/** @type {Sale} */ (s), pelanggan, zona);
  if (jatuhTempo !== null) pasang('Jatuh tempo', jatuhTempo);
  baris.push(pemisah);

  // The footer is chosen before trimming: a branch footer of spaces wins and
  // prints as one empty line.
  const kaki = teks(cabang.receipt_footer) || teks(toko.receipt_footer) || kakiStrukBawaan;
  blokTengah(baris, kaki.trim(), n);
  baris.push('');
  baris.push(tengah(keAscii(s.receipt_no), n));
  return baris;
}

/**
 * The lines of the shift recap printed when a shift closes.
 * @param {Shift} shift
 * @param {ReceiptContext} context
 * @param {ShiftRecap} recap
 * @param {number} [columns]
 * @returns {string[]}
 */
export function barisRekapShift(shift, context, recap, columns = 32) {
  const n = columns;
  const sh = rekaman(shift);
  const ctx = rekaman(context);
  const r = rekaman(recap);
  const zona = zonaStruk(ctx);
  const pemisah = '-'.repeat(n);
  /** @type {string[]} */
  const baris = [];
  /** @param {string} a @param {string} b */
  const deret = (a, b) => {
    baris.push(...duaKolom(keAscii(a), keAscii(b), n));
  };

  for (const b of pecahKata(keAscii(namaTokoStruk(ctx)).toUpperCase(), n)) baris.push(tengah(b, n));
  baris.push(tengah('REKAP SHIFT', n));
  baris.push(pemisah);
  deret('Terminal', teks(rekaman(ctx.terminal).code) || '-');
  deret('Kasir', teks(ctx.cashier) || '-');
  deret('Buka', waktuStruk(sh.opened_at, zona));
  deret('Tutup', waktuStruk(sh.closed_at, zona));
  baris.push(pemisah);

  deret('Transaksi', digitPolos(r.transaksi));
  if (bulat(r.retur) !== 0) deret('Retur', digitPolos(r.retur));
  deret('Omzet', formatRupiah(r.omzet));
  for (const [metode, jumlah] of Object.entries(rekaman(r.perMethod))) {
    deret(hurufAwalBesar(metode), formatRupiah(jumlah));
  }
  baris.push(pemisah);

  deret('Modal awal', formatRupiah(sh.opening_cash));
  deret('Tunai bersih', formatRupiah(r.tunai));
  if (bulat(r.kasMasuk) !== 0) deret('Kas masuk', formatRupiah(r.kasMasuk));
  if (bulat(r.kasKeluar) !== 0) deret('Kas keluar', `-${formatRupiah(r.kasKeluar)}`);
  if (bulat(r.cicilan) !== 0) deret('Cicilan tempo', formatRupiah(r.cicilan));
  deret('Seharusnya', formatRupiah(sh.expected_cash));
  deret('Dihitung', formatRupiah(sh.counted_cash));
  const selisih = bulat(sh.variance);
  deret(
    'Selisih',
    selisih === 0 ? 'pas' : `${selisih > 0 ? 'lebih' : 'kurang'} ${formatRupiah(Math.abs(selisih))}`,
  );

  const gerak = daftar(r.moves).map(rekaman);
  if (gerak.length > 0) {
    baris.push(pemisah);
    baris.push(potong('Kas masuk/keluar', n));
    for (const m of gerak) {
      deret(`${m.kind === 'keluar' ? '-' : '+'} ${teks(m.reason)}`, formatRupiah(m.amount));
    }
  }
  const barang = daftar(r.items).map(rekaman);
  if (barang.length > 0) {
    baris.push(pemisah);
    baris.push(potong('Barang terjual', n));
    for (const it of barang) deret(teks(it.name), `${formatJumlah(it.qty)} ${teks(it.uom)}`);
  }

  baris.push(pemisah);
  baris.push(potong('Tanda tangan kasir:', n));
  baris.push('');
  baris.push(potong('_'.repeat(22), n));
  return baris;
}

/**
 * The number of blank lines to feed: `umpan` read as a number, truncated
 * toward zero and kept within 0 to 20; absent gives 4, unreadable or null 0.
 * @param {unknown} umpan
 * @returns {number}
 */
function barisUmpan(umpan) {
  if (umpan === undefined) return 4;
  let x;
  try {
    x = Number(umpan);
  } catch {
    return 0;
  }
  if (Number.isNaN(x)) return 0;
  return Math.min(20, Math.max(0, Math.trunc(x)));
}

/**
 * The ESC/POS bytes of a document: the reset 1B 40, each line folded to
 * printable ASCII and followed by LF, the feed of blank lines, then the
 * partial cut GS V 66 0 when `pisau` is set and the drawer pulse
 * ESC p 0 25 250 when `laci` is set.
 * No code-page, style or alignment command is ever sent.
 * @param {string[]} lines
 * @param {OpsiEscPos} [options]
 * @returns {number[]} unsigned 8-bit values
 */
export function escPosBytes(lines, options) {
  const o = rekaman(options);
  const bytes = [0x1b, 0x40];
  for (const baris of daftar(lines)) {
    const t = keAscii(baris);
    for (let i = 0; i < t.length; i += 1) bytes.push(t.charCodeAt(i));
    bytes.push(0x0a);
  }
  for (let i = barisUmpan(o.umpan); i > 0; i -= 1) bytes.push(0x0a);
  if (o.pisau) bytes.push(0x1d, 0x56, 0x42, 0x00);
  if (o.laci) bytes.push(0x1b, 0x70, 0x00, 0x19, 0xfa);
  return bytes;
}

/**
 * The store's receipt feed: the tenant's `receipt_feed` read as a number when
 * that is finite (null and empty text read as 0), else null (a missing key,
 * other text).
 * @param {ReceiptContext} context
 * @returns {number|null}
 */
export function umpanToko(context) {
  const nilai = rekaman(rekaman(context).tenant).receipt_feed;
  let x;
  try {
    x = Number(nilai);
  } catch {
    return null;
  }
  return Number.isFinite(x) ? x : null;
}

/**
 * The feed a dispatched print uses: this device's own `umpan` whenever its
 * stored settings record holds that key, whatever the store says; otherwise
 * the store's feed (`umpanToko`); otherwise the device default of 4. The
 * result is the `umpan` option of `escPosBytes`, which keeps it within 0 to 20.
 * @param {boolean} umpanTersimpan whether the stored device record has its own key `umpan`
 * @param {unknown} umpanPerangkat the device's `umpan` as stored
 * @param {number|null} umpanTokoAtauNull the store's feed, or null when it has none
 * @returns {unknown}
 */
export function umpanCetak(umpanTersimpan, umpanPerangkat, umpanTokoAtauNull) {
  if (umpanTersimpan) return umpanPerangkat;
  return umpanTokoAtauNull ?? 4;
}
