import { describe, expect, it } from 'vitest';
import fc from 'fast-check';
import {
  KOLOM_KERTAS,
  PENGGANTI_ASCII,
  barisRekapShift,
  barisStruk,
  escPosBytes,
  keAscii,
  kepalaStrukBawaan,
  umpanCetak,
  umpanToko,
} from './struk.js';
import { jualContoh, konteksContoh } from '../testing/contoh.js';

const sp = (k) => ' '.repeat(k);
/** A printed line: leading spaces, text, then optionally spaces and a right-hand text. */
const b = (awal, teks, antara = 0, kanan = '') => sp(awal) + teks + sp(antara) + kanan;
const garis = (n) => '-'.repeat(n);

const konteks = (ubah = {}) => ({ ...structuredClone(konteksContoh), ...ubah });

const jual = (ubah = {}) => ({ ...structuredClone(jualContoh), ...ubah });

const satuBaris = (product_name) => [{ product_name, qty: 1, uom_code: 'PCS', unit_price: 1000, line_total: 1000 }];

const shift = (ubah = {}) => ({
  opened_at: '2024-03-05T00:00:00Z',
  closed_at: '2024-03-05T09:05:00Z',
  opening_cash: 500000,
  expected_cash: 1915500,
  counted_cash: 1910500,
  variance: -5000,
  ...ubah,
});

const rekap = (ubah = {}) => ({
  transaksi: 42,
  retur: 1,
  omzet: 2350000,
  perMethod: { tunai: 1500000, transfer: 500000, qris: 250000, tempo: 100000 },
  tunai: 1465500,
  kasMasuk: 0,
  kasKeluar: 50000,
  cicilan: 0,
  moves: [{ kind: 'keluar', reason: 'Beli plastik', amount: 50000 }],
  items: [{ name: 'Gula Pasir 1 kg', qty: 12, uom: 'PCS' }],
  ...ubah,
});

const konteksRekap = () => ({
  tenant: { time_zone: 'Asia/Makassar' },
  branch: { name: 'Toko Contoh' },
  terminal: { code: 'K1' },
  cashier: 'kasir1',
});

/** Index where the block of lines appears contiguously, from `dari` on, or -1. */
function cariBlok(baris, blok, dari = 0) {
  for (let i = dari; i + blok.length <= baris.length; i += 1) {
    if (blok.every((l, j) => baris[i + j] === l)) return i;
  }
  return -1;
}

const hex = (bytes) => bytes.map((x) => x.toString(16).toUpperCase().padStart(2, '0')).join(' ');

describe('receipt of a sale', () => {
  it('lays out the example sale at 32 columns', () => {
    expect(barisStruk(jual(), konteks())).toEqual([
      b(10, 'TOKO CONTOH'),
      b(7, 'Jl. Pasar Baru 12'),
      b(10, '0411 555 010'),
      garis(32),
      b(0, 'K1-000042', 8, '05/03/24, 14.30'),
      b(0, 'Kasir: kasir1', 17, 'K1'),
      b(0, 'Plgn : UD Makmur'),
      garis(32),
      b(0, 'Gula Pasir 1 kg'),
      b(2, '2 PCS x Rp15.000', 6, 'Rp30.000'),
      b(0, 'Minyak Goreng 2 L'),
      b(2, '1 BTL x Rp34.500', 6, 'Rp34.500'),
      garis(32),
      b(0, 'Subtotal', 16, 'Rp64.500'),
      b(0, 'Diskon', 20, '-Rp500'),
      b(0, 'TOTAL', 19, 'Rp64.000'),
      b(0, 'Tunai', 19, 'Rp50.000'),
      b(0, 'Tempo', 19, 'Rp14.000'),
      b(0, 'Jatuh tempo', 11, '19/03/2024'),
      garis(32),
      b(0, 'Terima kasih. Barang yang sudah'),
      b(2, 'dibeli dapat ditukar dalam 3'),
      b(5, 'hari dengan struk ini.'),
      '',
      b(11, 'K1-000042'),
    ]);
  });

  it('lays out the same sale at 48 columns', () => {
    // Centring puts floor((48 - length) / 2) spaces in front; two-column lines
    // fill all 48 columns; the footer rewraps at 48.
    const baris = barisStruk(jual(), konteks(), KOLOM_KERTAS[80]);
    expect(baris).toEqual([
      b(18, 'TOKO CONTOH'),
      b(15, 'Jl. Pasar Baru 12'),
      b(18, '0411 555 010'),
      garis(48),
      b(0, 'K1-000042', 24, '05/03/24, 14.30'),
      b(0, 'Kasir: kasir1', 33, 'K1'),
      b(0, 'Plgn : UD Makmur'),
      garis(48),
      b(0, 'Gula Pasir 1 kg'),
      b(2, '2 PCS x Rp15.000', 22, 'Rp30.000'),
      b(0, 'Minyak Goreng 2 L'),
      b(2, '1 BTL x Rp34.500', 22, 'Rp34.500'),
      garis(48),
      b(0, 'Subtotal', 32, 'Rp64.500'),
      b(0, 'Diskon', 36, '-Rp500'),
      b(0, 'TOTAL', 35, 'Rp64.000'),
      b(0, 'Tunai', 35, 'Rp50.000'),
      b(0, 'Tempo', 35, 'Rp14.000'),
      b(0, 'Jatuh tempo', 27, '19/03/2024'),
      garis(48),
      b(2, 'Terima kasih. Barang yang sudah dibeli dapat'),
      b(5, 'ditukar dalam 3 hari dengan struk ini.'),
      '',
      b(19, 'K1-000042'),
    ]);
    expect(KOLOM_KERTAS).toEqual({ 58: 32, 80: 48, 88: 48 });
  });
});

describe('shift recap', () => {
  it('lays out the example recap at 32 columns', () => {
    expect(barisRekapShift(shift(), konteksRekap(), rekap())).toEqual([
      b(10, 'TOKO CONTOH'),
      b(10, 'REKAP SHIFT'),
      garis(32),
      b(0, 'Terminal', 22, 'K1'),
      b(0, 'Kasir', 21, 'kasir1'),
      b(0, 'Buka', 13, '05/03/24, 08.00'),
      b(0, 'Tutup', 12, '05/03/24, 17.05'),
      garis(32),
      b(0, 'Transaksi', 21, '42'),
      b(0, 'Retur', 26, '1'),
      b(0, 'Omzet', 16, 'Rp2.350.000'),
      b(0, 'Tunai', 16, 'Rp1.500.000'),
      b(0, 'Transfer', 15, 'Rp500.000'),
      b(0, 'Qris', 19, 'Rp250.000'),
      b(0, 'Tempo', 18, 'Rp100.000'),
      garis(32),
      b(0, 'Modal awal', 13, 'Rp500.000'),
      b(0, 'Tunai bersih', 9, 'Rp1.465.500'),
      b(0, 'Kas keluar', 13, '-Rp50.000'),
      b(0, 'Seharusnya', 11, 'Rp1.915.500'),
      b(0, 'Dihitung', 13, 'Rp1.910.500'),
      b(0, 'Selisih', 11, 'kurang Rp5.000'),
      garis(32),
      'Kas masuk/keluar',
      b(0, '- Beli plastik', 10, 'Rp50.000'),
      garis(32),
      'Barang terjual',
      b(0, 'Gula Pasir 1 kg', 11, '12 PCS'),
      garis(32),
      'Tanda tangan kasir:',
      '',
      '_'.repeat(22),
    ]);
  });
});

describe('folding to printable ASCII', () => {
  it('replaces the 19 characters of the fold table and nothing else', () => {
    expect(Object.keys(PENGGANTI_ASCII)).toHaveLength(19);
    expect(keAscii('\u2014\u2013\u2012\u2212\u00B7\u2022\u2026\u201C\u201D\u201E\u2018\u2019\u201A')).toBe(
      '----.*..."""\'\'\'',
    );
    expect(keAscii('a\u00A0b\u202Fc\u2009d 2\u00D73 \u22655 \u22646')).toBe('a b c d 2x3 >=5 <=6');
    expect(keAscii('~ \u007F\u0000\r\n\u00E9\u{1F375}\uD800x')).toBe('~ ???????x');
    expect(keAscii(undefined)).toBe('');
    expect(keAscii(null)).toBe('');
    expect(keAscii(12)).toBe('12');
  });
});

describe('edge cases of the documents', () => {
  const ref40 = '0123456789ABCDEFGHIJ0123456789abcdefghij';
  const kata30 = 'Sumberrejekimakmursentosaabadi';
  const jualRetur = jual({
    kind: 'return',
    receipt_no: 'K1-000043',
    ref_receipt_no: 'K1-000042',
    return_reason: 'Kemasan bocor saat diterima pelanggan di rumah',
    lines: [{ product_name: 'Minyak Goreng 2 L', qty: -1, uom_code: 'BTL', unit_price: 34500, line_total: -34500 }],
    subtotal: -34500,
    discount: 0,
    total: -34500,
    payments: [{ method: 'tunai', amount: -34500, is_change: false }],
  });

  // Each case: the document, the blocks of lines that must appear (each block
  // contiguous, the blocks in order, `di` the index where the first starts)
  // and patterns that no line may match.
  const kasus = [
    {
      nama: 'an en dash between Kopi and 250 ml folds to a hyphen-minus',
      baris: () => barisStruk(jual({ lines: satuBaris('Kopi \u2013 250 ml') }), konteks()),
      harap: [['Kopi - 250 ml']],
    },
    {
      nama: 'an accented letter prints as "?"',
      baris: () => barisStruk(jual({ lines: satuBaris('Caf\u00E9 Susu') }), konteks()),
      harap: [['Caf? Susu']],
    },
    {
      nama: 'an emoji prints as one "?"',
      baris: () => barisStruk(jual({ lines: satuBaris('Teh \u{1F375} Manis') }), konteks()),
      harap: [['Teh ? Manis']],
    },
    {
      nama: 'a tab inside a product name prints as "?"',
      baris: () => barisStruk(jual({ lines: satuBaris('Roti\tTawar') }), konteks()),
      harap: [['Roti?Tawar']],
    },
    {
      nama: 'a word longer than the line is cut and the next word starts a new line',
      baris: () => barisStruk(jual({ lines: satuBaris(`${'A'.repeat(40)} Besar`) }), konteks()),
      harap: [['A'.repeat(32), 'Besar', b(2, '1 PCS x Rp1.000', 8, 'Rp1.000')]],
    },
    {
      nama: 'a 30-character word on the customer line gets the indent and 25 characters',
      baris: () => barisStruk(jual(), konteks({ customer: { kind: 'langganan', name: `UD ${kata30}` } })),
      harap: [['Plgn : UD', b(7, kata30.slice(0, 25))]],
    },
    {
      nama: 'a wide item line wraps keeping its indent, the total stands alone',
      baris: () =>
        barisStruk(
          jual({
            lines: [
              {
                product_name: 'Gula',
                qty: 1500,
                uom_code: 'KARTON-ISI-24',
                unit_price: 1250000,
                line_total: 1875000000,
              },
            ],
          }),
          konteks(),
        ),
      harap: [['Gula', '  1.500 KARTON-ISI-24 x', '  Rp1.250.000', b(17, 'Rp1.875.000.000')]],
    },
    {
      nama: 'a reference longer than the line keeps its first 32 characters',
      baris: () =>
        barisStruk(
          jual({
            payments: [{ method: 'transfer', amount: 64000, ref_no: ref40, issuer: 'Bank Contoh Sejahtera' }],
          }),
          konteks(),
        ),
      harap: [[b(0, 'Transfer', 16, 'Rp64.000'), '  Ref Bank Contoh Sejahtera', ref40.slice(0, 32)]],
    },
    {
      nama: 'a reference without issuer drops the trailing space',
      baris: () =>
        barisStruk(jual({ payments: [{ method: 'qris', amount: 64000, ref_no: 'QR123', issuer: null }] }), konteks()),
      harap: [[b(0, 'Qris', 20, 'Rp64.000'), b(0, '  Ref', 22, 'QR123')]],
    },
    {
      nama: 'a header keeps its inner blank line and loses the outer ones',
      baris: () =>
        barisStruk(jual(), konteks({ tenant: { receipt_header: '\n\n  Toko A  \n   \nJl. B\n\n' } })),
      harap: [[b(13, 'Toko A'), '', b(13, 'Jl. B'), garis(32)]],
      di: 0,
    },
    {
      nama: 'a header of spaces gives the default header',
      baris: () => barisStruk(jual(), konteks({ tenant: { name: 'PT Contoh', receipt_header: '   ' } })),
      harap: [[b(10, 'TOKO CONTOH'), b(7, 'Jl. Pasar Baru 12'), b(10, '0411 555 010'), garis(32)]],
      di: 0,
    },
    {
      nama: 'a branch footer of spaces prints one empty line',
      baris: () =>
        barisStruk(
          jual(),
          konteks({
            tenant: { receipt_footer: 'Kaki toko' },
            branch: { name: 'Toko Contoh', receipt_footer: '   ' },
          }),
        ),
      harap: [[garis(32), '', '', b(11, 'K1-000042')]],
      tanpa: [/Kaki toko/, /Terima kasih/],
    },
    {
      nama: "the store's footer applies when the branch has none",
      baris: () => barisStruk(jual(), konteks({ tenant: { receipt_footer: 'Sampai jumpa lagi' } })),
      harap: [[garis(32), b(7, 'Sampai jumpa lagi'), '', b(11, 'K1-000042')]],
      tanpa: [/Terima kasih/],
    },
    {
      nama: 'discount 0 leaves out Subtotal and Diskon but not TOTAL',
      baris: () => barisStruk(jual({ discount: 0, total: 64500 }), konteks()),
      harap: [[garis(32), b(0, 'TOTAL', 19, 'Rp64.500')]],
      tanpa: [/^Subtotal/, /^Diskon/],
    },
    {
      nama: 'change rows of 2000 and 500 give one Kembali row of Rp2.500',
      baris: () =>
        barisStruk(
          jual({
            payments: [
              { method: 'tunai', amount: 66500 },
              { method: 'tunai', amount: -2000, is_change: true },
              { method: 'tunai', amount: 500, is_change: true },
            ],
          }),
          konteks(),
        ),
      harap: [[b(0, 'Tunai', 19, 'Rp66.500'), b(0, 'Kembali', 18, 'Rp2.500'), garis(32)]],
    },
    {
      nama: 'change rows summing to 0 give no Kembali row',
      baris: () =>
        barisStruk(
          jual({
            payments: [
              { method: 'tunai', amount: 64000 },
              { method: 'tunai', amount: 0, is_change: true },
              { method: 'tunai', amount: 'x', is_change: true },
            ],
          }),
          konteks(),
        ),
      harap: [[b(0, 'Tunai', 19, 'Rp64.000'), garis(32)]],
      tanpa: [/^Kembali/],
    },
    {
      nama: 'a tempo sale after midnight in the zone, without customer, is due 14 days later',
      baris: () =>
        barisStruk(
          jual({ created_at: '2024-03-05T16:30:00Z', payments: [{ method: 'tempo', amount: 64000 }] }),
          konteks({ customer: null }),
        ),
      harap: [[b(0, 'K1-000042', 8, '06/03/24, 00.30')], [b(0, 'Jatuh tempo', 11, '20/03/2024')]],
    },
    {
      nama: 'term_days 30 gives 30 days',
      baris: () => barisStruk(jual(), konteks({ customer: { kind: 'langganan', name: 'UD Makmur', term_days: 30 } })),
      harap: [[b(0, 'Jatuh tempo', 11, '04/04/2024')]],
    },
    {
      nama: 'term_days 0 is due on the day of the sale',
      baris: () => barisStruk(jual(), konteks({ customer: { kind: 'langganan', name: 'UD Makmur', term_days: 0 } })),
      harap: [[b(0, 'Jatuh tempo', 11, '05/03/2024')]],
    },
    {
      nama: 'term_days that is not a number leaves the due date out',
      baris: () =>
        barisStruk(jual(), konteks({ customer: { kind: 'langganan', name: 'UD Makmur', term_days: 'abc' } })),
      harap: [[b(0, 'Tempo', 19, 'Rp14.000'), garis(32)]],
      tanpa: [/Jatuh tempo/],
    },
    {
      nama: 'a walk-in customer gets no Plgn line',
      baris: () => barisStruk(jual(), konteks({ customer: { kind: 'eceran', name: 'Umum' } })),
      harap: [[b(0, 'Kasir: kasir1', 17, 'K1'), garis(32), 'Gula Pasir 1 kg']],
      tanpa: [/^Plgn/],
    },
    {
      nama: 'a return prints the marker, the returned receipt, the reason and negative amounts',
      baris: () => barisStruk(jualRetur, konteks({ customer: null })),
      harap: [
        [
          garis(32),
          b(7, '** RETUR BARANG **'),
          b(0, 'K1-000043', 8, '05/03/24, 14.30'),
          b(0, 'Kasir: kasir1', 17, 'K1'),
          'Retur dari K1-000042',
          'Alasan: Kemasan bocor saat',
          b(8, 'diterima pelanggan di'),
          b(8, 'rumah'),
          garis(32),
          'Minyak Goreng 2 L',
          b(2, '-1 BTL x Rp34.500', 4, 'Rp-34.500'),
          garis(32),
          b(0, 'TOTAL', 18, 'Rp-34.500'),
          b(0, 'Tunai', 18, 'Rp-34.500'),
          garis(32),
        ],
      ],
      tanpa: [/^Plgn/, /^Kembali/, /^Jatuh tempo/, /^Subtotal/],
    },
    {
      nama: 'an unreadable moment and missing lists print what they can',
      baris: () =>
        barisStruk({ receipt_no: 'K1-000042', created_at: 'kemarin sore' }, konteks({ cashier: '', terminal: {} })),
      harap: [
        [b(0, 'K1-000042', 23, ''), b(0, 'Kasir: -', 24, ''), 'Plgn : UD Makmur'],
        [garis(32), garis(32), b(0, 'TOTAL', 24, 'Rp0'), garis(32)],
      ],
    },
    {
      nama: 'a missing moment, odd line entries and unreadable amounts print no invented figures',
      baris: () =>
        barisStruk(
          jual({
            created_at: undefined,
            lines: [null, { product_name: 'Gula', qty: 'dua', unit_price: {} }],
            discount: 'x',
            payments: [{ method: 'tempo' }],
          }),
          konteks(),
        ),
      harap: [[b(0, 'K1-000042', 23, '')], ['Gula', b(2, '0  x Rp0', 19, 'Rp0')], [b(0, 'Tempo', 24, 'Rp0')]],
      tanpa: [/Jatuh tempo/, /^Diskon/],
    },
    {
      nama: 'a zone the platform does not know prints no time and no due date',
      baris: () => barisStruk(jual(), konteks({ tenant: { time_zone: 'Mars/Olympus' } })),
      harap: [[b(0, 'K1-000042', 23, '')]],
      tanpa: [/Jatuh tempo/],
    },
    {
      nama: 'recap: variance 0 prints pas',
      baris: () => barisRekapShift(shift({ variance: 0 }), konteksRekap(), rekap()),
      harap: [[b(0, 'Selisih', 22, 'pas')]],
    },
    {
      nama: 'recap: variance 5000 prints lebih',
      baris: () => barisRekapShift(shift({ variance: 5000 }), konteksRekap(), rekap()),
      harap: [[b(0, 'Selisih', 12, 'lebih Rp5.000')]],
    },
    {
      nama: 'recap: variance -12500 prints kurang',
      baris: () => barisRekapShift(shift({ variance: -12500 }), konteksRekap(), rekap()),
      harap: [[b(0, 'Selisih', 10, 'kurang Rp12.500')]],
    },
    {
      nama: 'recap: a variance that is not a number counts as 0',
      baris: () => barisRekapShift(shift({ variance: 'belum' }), konteksRekap(), rekap()),
      harap: [[b(0, 'Selisih', 22, 'pas')]],
    },
    {
      nama: 'recap: retur 0 leaves the Retur row out; 1234 transactions print ungrouped',
      baris: () => barisRekapShift(shift(), konteksRekap(), rekap({ retur: 0, transaksi: 1234 })),
      harap: [[b(0, 'Transaksi', 19, '1234'), b(0, 'Omzet', 16, 'Rp2.350.000')]],
      tanpa: [/^Retur/],
    },
    {
      nama: 'recap: empty moves and items leave their sections and separators out',
      baris: () => barisRekapShift(shift(), konteksRekap(), rekap({ moves: [], items: [] })),
      harap: [[b(0, 'Selisih', 11, 'kurang Rp5.000'), garis(32), 'Tanda tangan kasir:', '', '_'.repeat(22)]],
      tanpa: [/Kas masuk\/keluar/, /Barang terjual/],
    },
    {
      nama: 'recap: cash in, instalments and a cash-in move',
      baris: () =>
        barisRekapShift(
          shift(),
          konteksRekap(),
          rekap({
            kasMasuk: 20000,
            cicilan: 150000,
            moves: [
              { kind: 'masuk', reason: 'Tambah modal', amount: 20000 },
              { kind: 'keluar', reason: 'Beli plastik', amount: 50000 },
            ],
            items: [{ name: 'Beras', qty: 2.5, uom: 'KG' }],
          }),
        ),
      harap: [
        [
          b(0, 'Tunai bersih', 9, 'Rp1.465.500'),
          b(0, 'Kas masuk', 15, 'Rp20.000'),
          b(0, 'Kas keluar', 13, '-Rp50.000'),
          b(0, 'Cicilan tempo', 10, 'Rp150.000'),
        ],
        ['Kas masuk/keluar', b(0, '+ Tambah modal', 10, 'Rp20.000'), b(0, '- Beli plastik', 10, 'Rp50.000')],
        ['Barang terjual', b(0, 'Beras', 21, '2,5 KG')],
      ],
    },
    {
      nama: 'recap: missing records print dashes, Rp0 and empty times',
      baris: () => barisRekapShift(undefined, {}, undefined),
      harap: [
        [
          b(14, 'TOKO'),
          b(10, 'REKAP SHIFT'),
          garis(32),
          b(0, 'Terminal', 23, '-'),
          b(0, 'Kasir', 26, '-'),
          b(0, 'Buka', 28, ''),
          b(0, 'Tutup', 27, ''),
          garis(32),
          b(0, 'Transaksi', 22, '0'),
          b(0, 'Omzet', 24, 'Rp0'),
          garis(32),
        ],
        [b(0, 'Selisih', 22, 'pas'), garis(32), 'Tanda tangan kasir:'],
      ],
      di: 0,
    },
  ];

  it.each(kasus)('$nama', ({ baris: buat, harap, di, tanpa = [] }) => {
    const baris = buat();
    let dari = 0;
    harap.forEach((blok, i) => {
      const letak = cariBlok(baris, blok, dari);
      expect(letak, `block ${i} in\n${baris.join('\n')}`).toBeGreaterThanOrEqual(0);
      if (i === 0 && di !== undefined) expect(letak).toBe(di);
      dari = letak + blok.length;
    });
    for (const pola of tanpa) expect(baris.filter((l) => pola.test(l))).toEqual([]);
    for (const l of baris) {
      expect(l).toMatch(/^[\x20-\x7E]*$/);
      expect(l.length).toBeLessThanOrEqual(32);
      expect(l).not.toMatch(/NaN|undefined|Invalid Date|null/);
    }
  });

  it('gives the default header as text', () => {
    expect(kepalaStrukBawaan(konteks())).toBe('TOKO CONTOH\nJl. Pasar Baru 12\n0411 555 010');
    expect(kepalaStrukBawaan({ tenant: { name: 'PT Contoh', address: 'Jl. Lain' }, branch: { phone: ' ' } })).toBe(
      'PT CONTOH',
    );
    expect(kepalaStrukBawaan(null)).toBe('TOKO');
  });
});

describe('ESC/POS bytes', () => {
  const ff = (k) => Array(k).fill('0A').join(' ');
  const kasus = [
    ['OK with feed 2, cutter and drawer', ['OK'], { umpan: 2, pisau: true, laci: true }, '1B 40 4F 4B 0A 0A 0A 1D 56 42 00 1B 70 00 19 FA'],
    ['umpan 25 feeds 20', [], { umpan: 25 }, `1B 40 ${ff(20)}`],
    ['umpan -3 feeds none', [], { umpan: -3 }, '1B 40'],
    ['umpan 2.9 feeds 2', [], { umpan: 2.9 }, '1B 40 0A 0A'],
    ['umpan "3" feeds 3', [], { umpan: '3' }, '1B 40 0A 0A 0A'],
    ['umpan of other text feeds none', [], { umpan: 'banyak' }, '1B 40'],
    ['umpan null feeds none', [], { umpan: null }, '1B 40'],
    ['absent umpan feeds 4', [], {}, `1B 40 ${ff(4)}`],
    ['absent options feed 4', [], undefined, `1B 40 ${ff(4)}`],
    ['empty lines with only the drawer', [], { umpan: 0, laci: true }, '1B 40 1B 70 00 19 FA'],
    ['cut comes without drawer', [''], { umpan: 0, pisau: true }, '1B 40 0A 1D 56 42 00'],
    ['lines are folded', ['a\u2013\u00E9\u{1F375}\t'], { umpan: 0 }, '1B 40 61 2D 3F 3F 3F 0A'],
  ];
  it.each(kasus)('%s', (_, baris, opsi, harap) => {
    expect(hex(escPosBytes(baris, opsi))).toBe(harap);
  });

  // [device record has umpan, device umpan, tenant, expected feed]
  const umpan = [
    ['unconfigured device follows the store', false, 4, { receipt_feed: 3 }, 3],
    ['configured device keeps its own 4', true, 4, { receipt_feed: 3 }, 4],
    ['configured device keeps its own 0', true, 0, { receipt_feed: 5 }, 0],
    ['store feed given as text', false, 4, { receipt_feed: '5' }, 5],
    ['store feed null reads as 0', false, 4, { receipt_feed: null }, 0],
    ['store feed empty reads as 0', false, 4, { receipt_feed: '' }, 0],
    ['store feed of other text is none', false, 4, { receipt_feed: 'lima' }, 4],
    ['store without feed', false, 4, {}, 4],
    ['no store at all', false, 4, undefined, 4],
  ];
  it.each(umpan)('feed: %s', (_, tersimpan, perangkat, tenant, harap) => {
    const opsi = { umpan: umpanCetak(tersimpan, perangkat, umpanToko({ tenant })) };
    expect(escPosBytes([], opsi)).toHaveLength(2 + harap);
  });
});

describe('properties over generated documents', () => {
  const aneh = fc.constantFrom('\u2013', '\u00E9', '\u{1F375}', '\t', '\n', '\r', '\u00A0', '\u2026', '\u2265', '\u00DF', '\u0000', '\u007F', '\u4E2D');
  const kata = fc.oneof(
    fc.string({ maxLength: 8 }),
    fc.string({ unit: 'grapheme-ascii', minLength: 30, maxLength: 70 }),
    aneh,
  );
  const nama = fc.oneof(
    fc.array(kata, { maxLength: 8 }).map((a) => a.join(' ')),
    fc.string({ unit: 'binary', maxLength: 40 }),
    fc.string({ unit: 'grapheme', maxLength: 40 }),
    fc.constant(undefined),
    fc.constant(null),
  );
  const jumlah = fc.oneof(
    fc.integer({ min: -1e13, max: 1e13 }),
    fc.integer({ min: -1e6, max: 1e6 }),
    fc.double(),
    fc.string({ maxLength: 6 }),
    fc.constantFrom(null, undefined, NaN, Infinity),
  );
  const momen = fc.oneof(
    fc.date({ noInvalidDate: true, min: new Date('1900-01-01'), max: new Date('2200-01-01') }).map((d) => d.toISOString()),
    nama,
  );
  const zona = fc.constantFrom('Asia/Makassar', 'Asia/Jakarta', 'Asia/Jayapura', 'UTC', 'Mars/Olympus', '', undefined);
  const opsional = { requiredKeys: [] };
  const konteksAcak = fc.record(
    {
      tenant: fc.record(
        { name: nama, time_zone: zona, receipt_header: nama, receipt_footer: nama, receipt_feed: jumlah },
        opsional,
      ),
      branch: fc.record({ name: nama, address: nama, phone: nama, receipt_footer: nama }, opsional),
      terminal: fc.record({ code: nama }, opsional),
      cashier: nama,
      customer: fc.option(
        fc.record(
          {
            kind: fc.constantFrom('eceran', 'langganan'),
            name: nama,
            term_days: fc.oneof(fc.integer({ min: -400, max: 4000 }), jumlah),
          },
          opsional,
        ),
      ),
    },
    opsional,
  );
  const jualAcak = fc.record(
    {
      kind: fc.constantFrom('sale', 'return', undefined),
      receipt_no: nama,
      created_at: momen,
      ref_receipt_no: nama,
      return_reason: nama,
      lines: fc.array(
        fc.record({ product_name: nama, qty: jumlah, uom_code: nama, unit_price: jumlah, line_total: jumlah }, opsional),
        { maxLength: 6 },
      ),
      subtotal: jumlah,
      discount: jumlah,
      total: jumlah,
      payments: fc.array(
        fc.record(
          {
            method: fc.oneof(fc.constantFrom('tunai', 'transfer', 'qris', 'tempo'), nama),
            amount: jumlah,
            is_change: fc.boolean(),
            ref_no: nama,
            issuer: nama,
          },
          opsional,
        ),
        { maxLength: 4 },
      ),
    },
    opsional,
  );
  const shiftAcak = fc.record(
    {
      opened_at: momen,
      closed_at: momen,
      opening_cash: jumlah,
      expected_cash: jumlah,
      counted_cash: jumlah,
      variance: jumlah,
    },
    opsional,
  );
  const rekapAcak = fc.record(
    {
      transaksi: jumlah,
      retur: jumlah,
      omzet: jumlah,
      perMethod: fc.dictionary(fc.string({ unit: 'binary', maxLength: 12 }), jumlah, { maxKeys: 5 }),
      tunai: jumlah,
      kasMasuk: jumlah,
      kasKeluar: jumlah,
      cicilan: jumlah,
      moves: fc.array(fc.record({ kind: fc.constantFrom('masuk', 'keluar'), reason: nama, amount: jumlah }, opsional), {
        maxLength: 4,
      }),
      items: fc.array(fc.record({ name: nama, qty: jumlah, uom: nama }, opsional), { maxLength: 4 }),
    },
    opsional,
  );
  const kolom = fc.constantFrom(32, 48);

  /** Every line printable ASCII, no line break, at most n long; the bytes carry exactly these lines. */
  function periksa(baris, n) {
    for (const l of baris) {
      expect(typeof l).toBe('string');
      expect(l).toMatch(/^[\x20-\x7E]*$/);
      expect(l.length).toBeLessThanOrEqual(n);
    }
    const bytes = escPosBytes(baris, { umpan: 0 });
    expect(String.fromCharCode(...bytes.slice(2))).toBe(baris.map((l) => `${l}\n`).join(''));
  }

  it('receipts are printable ASCII within the column count', () => {
    fc.assert(
      fc.property(jualAcak, konteksAcak, kolom, (s, ctx, n) => periksa(barisStruk(s, ctx, n), n)),
      { seed: 5101, numRuns: 400 },
    );
  });

  it('shift recaps are printable ASCII within the column count', () => {
    fc.assert(
      fc.property(shiftAcak, konteksAcak, rekapAcak, kolom, (sh, ctx, r, n) => periksa(barisRekapShift(sh, ctx, r, n), n)),
      { seed: 5102, numRuns: 400 },
    );
  });

  it('bytes of any line list are ESC @, printable text and LF, then only the cut and the drawer pulse', () => {
    const baris = fc.array(fc.oneof(nama, fc.string({ unit: 'binary', maxLength: 60 })), { maxLength: 10 });
    const opsi = fc.record(
      { umpan: fc.oneof(jumlah, fc.integer({ min: -5, max: 30 })), pisau: fc.boolean(), laci: fc.boolean() },
      opsional,
    );
    fc.assert(
      fc.property(baris, opsi, (daftar, o) => {
        const bytes = escPosBytes(daftar, o);
        expect(bytes.every((x) => Number.isInteger(x) && x >= 0 && x <= 255)).toBe(true);
        expect(bytes.slice(0, 2)).toEqual([0x1b, 0x40]);
        let akhir = bytes.length;
        if (o.laci) {
          expect(bytes.slice(akhir - 5)).toEqual([0x1b, 0x70, 0x00, 0x19, 0xfa]);
          akhir -= 5;
        }
        if (o.pisau) {
          expect(bytes.slice(akhir - 4, akhir)).toEqual([0x1d, 0x56, 0x42, 0x00]);
          akhir -= 4;
        }
        const isi = bytes.slice(2, akhir);
        expect(isi.every((x) => x === 0x0a || (x >= 0x20 && x <= 0x7e))).toBe(true);
        const lf = isi.filter((x) => x === 0x0a).length;
        expect(lf).toBeGreaterThanOrEqual(daftar.length);
        expect(lf).toBeLessThanOrEqual(daftar.length + 20);
      }),
      { seed: 5103, numRuns: 400 },
    );
  });
});
