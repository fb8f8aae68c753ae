import { describe, expect, it } from 'vitest';
import { barisCetakUji, bacaInfoTerminal, kertasLayar, namaCabang, umpanLayar } from './perangkat-bagian.js';

const TERMINALS = { terminals: [{ name: 'Kasir Depan', code: 'K1', branch_name: 'Toko Maju — Pusat' }], toko: { name: 'Toko Maju' } };

describe('the test print lines', () => {
  it.each([
    [58, 32, '12345678901234567890123456789012'],
    [80, 48, '123456789012345678901234567890123456789012345678'],
  ])('at %i mm has %i columns', (kertas, c, angka) => {
    const panjang = 'EPSON TM-T82III Receipt (Jaringan lantai dua)';
    expect(barisCetakUji(kertas, panjang, 'Perangkat PC ini', '09.05')).toEqual([
      'UJI PRINTER STRUK',
      '-'.repeat(c),
      angka,
      `Kertas ${kertas} mm, ${c} kolom`,
      panjang.slice(0, c),
      'Perangkat PC ini · 09.05',
    ]);
  });

  it('cuts a long terminal line to the columns', () => {
    const baris = barisCetakUji(58, 'POS-58', 'Kasir Depan Lantai Dua Dekat Pintu (K12)', '23.59');
    expect(baris[5]).toBe('Kasir Depan Lantai Dua Dekat Pin');
  });
});

describe('the values the controls show', () => {
  it.each([
    [58, 58],
    [80, 80],
    [88, 80],
    ['58', 58],
    [72, 80],
    [null, 80],
  ])('paper width %j shows as %i mm', (lebar, harap) => {
    expect(kertasLayar(lebar)).toBe(harap);
  });

  it.each([
    [4, 4],
    [0, 0],
    [20, 20],
    [25, 20],
    [-3, 0],
    [2.6, 3],
    ['6', 6],
    ['', 4],
    [null, 4],
    ['banyak', 4],
  ])('a stored umpan %j shows as %i', (umpan, harap) => {
    expect(umpanLayar(umpan)).toBe(harap);
  });
});

describe('terminal info', () => {
  it.each([
    ['Toko Maju — Cabang Utara', 'Toko Maju', 'Cabang Utara'],
    ['Toko Maju - Pusat', 'Toko Maju', 'Pusat'],
    ['Toko Maju · – Timur', 'Toko Maju', 'Timur'],
    ['Toko MajuBarat', 'Toko Maju', 'Barat'],
    ['Toko Maju', 'Toko Maju', 'Toko Maju'],
    ['Toko Maju — ', 'Toko Maju', 'Toko Maju — '],
    ['toko maju Barat', 'Toko Maju', 'toko maju Barat'],
    ['Cabang Barat', 'Toko Maju', 'Cabang Barat'],
    ['Pusat', '', 'Pusat'],
  ])('the branch %j of the store %j shows as %j', (cabang, toko, harap) => {
    expect(namaCabang(cabang, toko)).toBe(harap);
  });

  it.each([
    [TERMINALS, { terminal: 'Kasir Depan (K1)', toko: 'Toko Maju · cabang Pusat' }],
    [{ terminals: [{ name: 'K2', code: 'B-02', branch_name: '' }], toko: { name: 'Toko Maju' } }, { terminal: 'K2 (B-02)', toko: 'Toko Maju' }],
    [{ terminals: [{ name: 'K3', code: 'C3', branch_name: 'Cabang Timur' }] }, { terminal: 'K3 (C3)', toko: 'cabang Cabang Timur' }],
    [{ terminals: [], toko: { name: 'Toko Maju' } }, null],
    [{}, null],
  ])('reads %j', (jawab, harap) => {
    expect(bacaInfoTerminal(jawab)).toEqual(harap);
  });
});
