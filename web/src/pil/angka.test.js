import { describe, expect, it } from 'vitest';
import fc from 'fast-check';
import { bulat, formatJumlah, formatRupiah, tanggalZona, zonaWaktuBawaan } from './angka.js';

describe('number and money text', () => {
  // [input, bulat, formatRupiah, formatJumlah]
  const kasus = [
    [12500, 12500, 'Rp12.500', '12.500'],
    [-34500, -34500, 'Rp-34.500', '-34.500'],
    [0, 0, 'Rp0', '0'],
    [999, 999, 'Rp999', '999'],
    [1000, 1000, 'Rp1.000', '1.000'],
    [2, 2, 'Rp2', '2'],
    [2.5, 3, 'Rp3', '2,5'],
    [-2.5, -2, 'Rp-2', '-2,5'],
    [1.5, 2, 'Rp2', '1,5'],
    [1234.5, 1235, 'Rp1.235', '1.234,5'],
    [-1234.5, -1234, 'Rp-1.234', '-1.234,5'],
    [1234567.891, 1234568, 'Rp1.234.568', '1.234.567,891'],
    // Decimal rounding of what was written, not of the nearest binary value:
    // 1.0005 and 1.2345 lie just below their halves in binary.
    [1.0005, 1, 'Rp1', '1,001'],
    [-1.0005, -1, 'Rp-1', '-1,001'],
    [1.2345, 1, 'Rp1', '1,235'],
    [2.675, 3, 'Rp3', '2,675'],
    [0.0005, 0, 'Rp0', '0,001'],
    [0.0004, 0, 'Rp0', '0'],
    [-0.0004, 0, 'Rp0', '0'],
    [0.9995, 1, 'Rp1', '1'],
    [999.9996, 1000, 'Rp1.000', '1.000'],
    [1.1, 1, 'Rp1', '1,1'],
    [1e-7, 0, 'Rp0', '0'],
    [0.49999999999999994, 0, 'Rp0', '0,5'],
    [-0.4, 0, 'Rp0', '-0,4'],
    [1e21, 1e21, 'Rp1.000.000.000.000.000.000.000', '1.000.000.000.000.000.000.000'],
    ['15000', 15000, 'Rp15.000', '15.000'],
    ['1,5', 0, 'Rp0', '0'],
    ['abc', 0, 'Rp0', '0'],
    [null, 0, 'Rp0', '0'],
    [undefined, 0, 'Rp0', '0'],
    [NaN, 0, 'Rp0', '0'],
    [Infinity, 0, 'Rp0', '0'],
    [{}, 0, 'Rp0', '0'],
    [Symbol('x'), 0, 'Rp0', '0'],
  ];
  it.each(kasus)('%s', (masuk, harapBulat, harapRupiah, harapJumlah) => {
    expect(Object.is(bulat(masuk), harapBulat)).toBe(true);
    expect(formatRupiah(masuk)).toBe(harapRupiah);
    expect(formatJumlah(masuk)).toBe(harapJumlah);
  });

  it('always gives well-formed ASCII text for any value', () => {
    const nilai = fc.oneof(
      fc.double(),
      fc.integer({ min: -1e15, max: 1e15 }),
      fc.string(),
      fc.anything(),
    );
    fc.assert(
      fc.property(nilai, (x) => {
        expect(Number.isInteger(bulat(x))).toBe(true);
        expect(formatRupiah(x)).toMatch(/^Rp-?\d{1,3}(\.\d{3})*$/);
        expect(formatJumlah(x)).toMatch(/^-?\d{1,3}(\.\d{3})*(,\d{0,2}[1-9])?$/);
      }),
      { seed: 7701, numRuns: 500 },
    );
  });
});

describe('tanggalZona', () => {
  it('defaults to Asia/Makassar', () => {
    expect(zonaWaktuBawaan).toBe('Asia/Makassar');
    expect(tanggalZona('2024-03-05T16:30:00Z')).toBe('2024-03-06');
    expect(tanggalZona()).toMatch(/^\d{4}-\d{2}-\d{2}$/);
  });

  const kasus = [
    ['2024-03-05T15:59:59Z', 'Asia/Makassar', '2024-03-05'],
    ['2024-03-05T16:00:00Z', 'Asia/Makassar', '2024-03-06'],
    ['2024-03-05T16:30:00Z', 'Asia/Jakarta', '2024-03-05'],
    ['2024-03-05T16:30:00Z', 'UTC', '2024-03-05'],
    ['2024-12-31T15:00:00Z', 'Asia/Jayapura', '2025-01-01'],
    [new Date('2024-02-29T00:00:00Z'), 'Asia/Makassar', '2024-02-29'],
    [Date.UTC(2024, 2, 5, 16, 30), 'Asia/Makassar', '2024-03-06'],
  ];
  it.each(kasus)('%s in %s is %s', (momen, zona, harap) => {
    expect(tanggalZona(momen, zona)).toBe(harap);
  });

  const gagal = [
    ['an unknown zone', '2024-03-05T06:30:00Z', 'Mars/Olympus'],
    ['an empty zone', '2024-03-05T06:30:00Z', ''],
    ['a zone that is not text', '2024-03-05T06:30:00Z', null],
    ['unreadable text', 'bukan tanggal', 'Asia/Makassar'],
    ['an invalid Date', new Date(NaN), 'Asia/Makassar'],
    ['null', null, 'Asia/Makassar'],
    ['an object', {}, 'Asia/Makassar'],
  ];
  it.each(gagal)('fails with RangeError for %s', (_, momen, zona) => {
    expect(() => tanggalZona(/** @type {any} */ (momen), /** @type {any} */ (zona))).toThrow(RangeError);
  });
});
