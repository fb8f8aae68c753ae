// Number, money and calendar text shared by every screen and printed
// document. Digit grouping and the decimal comma are done here rather than
// through the platform's locale data, so WebKitGTK and Chromium give the very
// same text.

/** The shop's time zone when the store names none. */
export const zonaWaktuBawaan = 'Asia/Makassar';

/**
 * Reads any value as a number the way `Number` does; a value that cannot be
 * converted at all (a symbol, an object whose conversion throws) gives NaN.
 * @param {unknown} nilai
 * @returns {number}
 */
function bacaAngka(nilai) {
  try {
    return Number(nilai);
  } catch {
    return NaN;
  }
}

/**
 * Puts "." between groups of three digits.
 * @param {string} digit a run of decimal digits
 * @returns {string}
 */
function kelompokkan(digit) {
  return digit.replace(/\B(?=(\d{3})+(?!\d))/g, '.');
}

/**
 * The amount read as a number and rounded to a whole number, halves toward
 * positive infinity (2.5 gives 3, -2.5 gives -2). Anything that does not read
 * as a finite number gives 0. Never fails and never gives -0.
 * @param {unknown} jumlah
 * @returns {number}
 */
export function bulat(jumlah) {
  const x = bacaAngka(jumlah);
  if (!Number.isFinite(x)) return 0;
  // Math.round rounds halves upward and, unlike floor(x + 0.5), does not
  // lift 0.49999999999999994 to 1.
  const r = Math.round(x);
  return r === 0 ? 0 : r;
}

/**
 * "Rp" directly followed by the whole amount with "." between groups of three
 * digits; a negative amount has "-" between "Rp" and the digits.
 * 12500 gives "Rp12.500", -34500 gives "Rp-34.500", a non-number "Rp0".
 * @param {unknown} jumlah
 * @returns {string}
 */
export function formatRupiah(jumlah) {
  const v = bulat(jumlah);
  // BigInt writes every digit even where String() would switch to "1e+21".
  const digit = BigInt(Math.abs(v)).toString();
  return `Rp${v < 0 ? '-' : ''}${kelompokkan(digit)}`;
}

/**
 * Splits a non-negative finite number's shortest decimal form (the one
 * String() gives, which is what was typed or sent) into its whole and
 * fractional digits, without exponent notation.
 * @param {number} abs
 * @returns {{ utuh: string, pecahan: string }}
 */
function digitDesimal(abs) {
  const m = /^(\d+)(?:\.(\d+))?(?:e([+-]\d+))?$/.exec(String(abs));
  if (!m) return { utuh: '0', pecahan: '' };
  const digit = m[1] + (m[2] ?? '');
  const titik = m[1].length + Number(m[3] ?? 0);
  if (titik <= 0) return { utuh: '0', pecahan: '0'.repeat(-titik) + digit };
  if (titik >= digit.length) return { utuh: digit.padEnd(titik, '0'), pecahan: '' };
  return { utuh: digit.slice(0, titik), pecahan: digit.slice(titik) };
}

/**
 * A quantity in Indonesian form: at most three decimals, rounded half away
 * from zero on the number's decimal digits (1.0005 gives "1,001", where
 * binary rounding would give 1), no trailing zeros, "," as the decimal mark,
 * "." between groups of three digits, "-" before a negative value.
 * 2 gives "2", 1.5 gives "1,5", 1234.5 gives "1.234,5". A value that does not
 * read as a finite number counts as 0. Never fails.
 * @param {unknown} jumlah
 * @returns {string}
 */
export function formatJumlah(jumlah) {
  const x = bacaAngka(jumlah);
  if (!Number.isFinite(x)) return '0';
  const { utuh, pecahan } = digitDesimal(Math.abs(x));
  let skala = BigInt(utuh + pecahan.padEnd(3, '0').slice(0, 3));
  if (pecahan.length > 3 && pecahan[3] >= '5') skala += 1n;
  if (skala === 0n) return '0';
  const teks = skala.toString().padStart(4, '0');
  const bagianUtuh = kelompokkan(teks.slice(0, -3));
  const bagianPecahan = teks.slice(-3).replace(/0+$/, '');
  return `${x < 0 ? '-' : ''}${bagianUtuh}${bagianPecahan ? `,${bagianPecahan}` : ''}`;
}

/** @type {Map<string, Intl.DateTimeFormat>} */
const pembentukZona = new Map();

/**
 * A formatter of calendar and clock fields in the zone, made once per zone.
 * @param {string} zona IANA zone name
 * @returns {Intl.DateTimeFormat}
 */
function pembentuk(zona) {
  let f = pembentukZona.get(zona);
  if (!f) {
    // Throws RangeError for a zone the platform does not know.
    f = new Intl.DateTimeFormat('en-US', {
      timeZone: zona,
      calendar: 'gregory',
      numberingSystem: 'latn',
      year: 'numeric',
      month: '2-digit',
      day: '2-digit',
      hour: '2-digit',
      minute: '2-digit',
      hourCycle: 'h23',
    });
    pembentukZona.set(zona, f);
  }
  return f;
}

/**
 * @typedef {object} BagianWaktu
 * @property {string} tahun four-digit year
 * @property {string} bulan two-digit month
 * @property {string} hari two-digit day
 * @property {string} jam two-digit hour, 00 to 23
 * @property {string} menit two-digit minute
 */

/**
 * The calendar and clock fields of a moment in an IANA time zone.
 * @param {Date|string|number} momen a Date, ISO 8601 text or milliseconds since the epoch
 * @param {string} [zona]
 * @returns {BagianWaktu}
 * @throws {RangeError} for an invalid moment or a zone the platform does not know
 */
export function bagianWaktuZona(momen, zona = zonaWaktuBawaan) {
  const tanggal =
    momen instanceof Date
      ? momen
      : typeof momen === 'string' || typeof momen === 'number'
        ? new Date(momen)
        : null;
  if (typeof zona !== 'string') throw new RangeError(`Zona waktu tidak dikenal: ${String(zona)}`);
  const f = pembentuk(zona);
  if (!tanggal || Number.isNaN(tanggal.getTime())) throw new RangeError('Waktu tidak valid');
  /** @type {Record<string, string>} */
  const bagian = {};
  for (const p of f.formatToParts(tanggal)) bagian[p.type] = p.value;
  return {
    tahun: (bagian.year ?? '').padStart(4, '0'),
    bulan: (bagian.month ?? '').padStart(2, '0'),
    hari: (bagian.day ?? '').padStart(2, '0'),
    // Some engines still write midnight as "24" under the 24-hour clock.
    jam: bagian.hour === '24' ? '00' : (bagian.hour ?? '').padStart(2, '0'),
    menit: (bagian.minute ?? '').padStart(2, '0'),
  };
}

/**
 * The calendar date of a moment in an IANA time zone as "YYYY-MM-DD".
 * @param {Date|string|number} [momen] defaults to now
 * @param {string} [zona] defaults to `zonaWaktuBawaan`
 * @returns {string}
 * @throws {RangeError} for an invalid moment or a zone the platform does not know
 */
export function tanggalZona(momen = new Date(), zona = zonaWaktuBawaan) {
  const { tahun, bulan, hari } = bagianWaktuZona(momen, zona);
  return `${tahun}-${bulan}-${hari}`;
}
