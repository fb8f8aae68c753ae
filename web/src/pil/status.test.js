import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

/** @type {typeof import('./status.js')} */
let status;
/** @type {typeof import('./api.js')} */
let api;

const balas = (st, data) => ({ status: st, ok: st >= 200 && st < 300, json: async () => data });
const setelan = (ubah = {}) => ({ disiapkan: true, printer: '', pisau: false, umpan: 4, laci: false, ...ubah });

/** A health request that answers only when `jawab` is called. */
function serverLambat() {
  /** @type {(r: any) => void} */
  let jawab = () => {};
  const kirim = vi.fn(
    () =>
      new Promise((ok) => {
        jawab = ok;
      }),
  );
  return { kirim, jawab: (r) => jawab(r) };
}

beforeEach(async () => {
  localStorage.clear();
  vi.resetModules();
  api = await import('./api.js');
  status = await import('./status.js');
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('ujiKoneksi', () => {
  it('is single flight: one request, one checking and one end notification for two calls', async () => {
    const server = serverLambat();
    api.pasangFetch(server.kirim);
    const dilihat = [];
    status.pantauStatus(() => dilihat.push(status.statusServer.status));

    const a = status.ujiKoneksi();
    const b = status.ujiKoneksi();
    expect(b).toBe(a);
    expect(dilihat).toEqual(['checking']);
    expect(server.kirim).toHaveBeenCalledTimes(1);

    server.jawab(balas(200, { ok: true }));
    await expect(Promise.all([a, b])).resolves.toEqual([undefined, undefined]);
    expect(dilihat).toEqual(['checking', 'ok']);
    expect(server.kirim).toHaveBeenCalledTimes(1);
    expect(server.kirim.mock.calls[0][0]).toBe(`${location.origin}/api/v1/health`);
    expect(status.statusServer).toEqual({ status: 'ok', ms: expect.any(Number), at: expect.stringMatching(/^\d\d\.\d\d$/) });
    expect(status.statusServer.ms).toBeGreaterThanOrEqual(1);

    // A call after the end starts a new check.
    api.pasangFetch(vi.fn(async () => balas(200, { ok: true })));
    await status.ujiKoneksi();
    expect(dilihat).toEqual(['checking', 'ok', 'checking', 'ok']);
  });

  it('keeps ms and at of the last success through a failure and clears galat on the next success', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2024, 2, 5, 9, 5));
    api.pasangFetch(async () => balas(200, { ok: true }));
    await status.ujiKoneksi();
    const { ms } = status.statusServer;
    expect(status.statusServer.at).toBe('09.05');

    vi.setSystemTime(new Date(2024, 2, 5, 14, 30));
    api.pasangFetch(async () => balas(503, { error: 'Server sedang dirawat' }));
    const janji = status.ujiKoneksi();
    expect(status.statusServer).toEqual({ status: 'checking', ms, at: '09.05' });
    await expect(janji).resolves.toBeUndefined();
    expect(status.statusServer).toEqual({ status: 'fail', ms, at: '09.05', galat: 'Server sedang dirawat' });

    api.pasangFetch(async () => balas(200, { ok: true }));
    await status.ujiKoneksi();
    expect(status.statusServer).toEqual({ status: 'ok', ms: expect.any(Number), at: '14.30' });
  });

  it.each([
    ['an unreachable server', async () => Promise.reject(new TypeError('Failed to fetch')), 'Server tidak terjangkau. Periksa jaringan toko, lalu coba lagi.'],
    ['an answer that is not healthy', async () => balas(200, { ok: false }), 'Balasan server tidak valid'],
    ['a failure status without a message', async () => balas(502, null), 'Gagal (502)'],
  ])('records %s as fail with its message and never fails itself', async (_n, kirim, galat) => {
    api.pasangFetch(kirim);
    await expect(status.ujiKoneksi()).resolves.toBeUndefined();
    expect(status.statusServer.status).toBe('fail');
    expect(status.statusServer.galat).toBe(galat);
  });
});

describe('scanner test', () => {
  it('a hand-typed reading after a scanner reading keeps "ok", and the listeners still hear both', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2024, 2, 5, 8, 7));
    const dengar = vi.fn();
    status.pantauStatus(dengar);
    status.catatUjiPemindai('8991002101234', 12, true);
    const ok = status.statusPemindai;
    vi.setSystemTime(new Date(2024, 2, 5, 8, 9));
    status.catatUjiPemindai('abc', 180, false);
    expect(status.statusPemindai).toBe(ok);
    expect(ok).toEqual({ status: 'ok', kode: '8991002101234', jenis: 'EAN-13', ms: 12, at: '08.07' });
    expect(dengar).toHaveBeenCalledTimes(2);
  });

  it('hand typing gives "lambat" with that reading until a scanner reading comes', () => {
    const awal = status.statusPemindai;
    expect(awal).toEqual({ status: 'idle' });
    status.catatUjiPemindai('12', 210, false);
    expect(status.statusPemindai).toEqual({ status: 'lambat', kode: '12', ms: 210 });
    expect(awal).toEqual({ status: 'idle' });
    status.catatUjiPemindai('1234', 150, false);
    expect(status.statusPemindai).toEqual({ status: 'lambat', kode: '1234', ms: 150 });
    status.catatUjiPemindai('ABC-123', 20, true);
    expect(status.statusPemindai).toMatchObject({ status: 'ok', kode: 'ABC-123', jenis: 'Code 128', ms: 20 });
  });

  it.each([
    ['8991002101234', 'EAN-13'],
    ['89910021', 'EAN-8'],
    ['012345678905', 'UPC-A'],
    ['89910021012345', 'Code 128'],
    ['899100210123A', 'Code 128'],
    ['8991-0021', 'Code 128'],
    ['8991 0021', 'Code 128'],
    ['1234567', 'Code 128'],
    ['٨٩٩١٠٠٢١', 'Code 128'],
    ['', 'Code 128'],
  ])('jenisBarcode(%j) is %s', (kode, jenis) => {
    expect(status.jenisBarcode(kode)).toBe(jenis);
  });
});

describe('pills and problems', () => {
  /** Puts the live records in a state, then reads pills and problems. */
  async function keadaan(server, pemindai) {
    if (server === 'ok') api.pasangFetch(async () => balas(200, { ok: true }));
    if (server === 'fail') api.pasangFetch(async () => Promise.reject(new TypeError('Failed to fetch')));
    if (server === 'checking') api.pasangFetch(() => new Promise(() => {}));
    if (server !== 'idle') {
      const j = status.ujiKoneksi();
      if (server !== 'checking') await j;
    }
    if (pemindai) status.catatUjiPemindai('89910021', 10, pemindai === 'ok');
  }

  it.each([
    ['nothing checked, no printer', 'idle', null, {}, ['warn', 'Belum dites'], ['warn', 'Belum dipilih'], ['', 'Belum diuji'], ['warn', 'Butuh printer'], ['Server belum dites', 'Printer struk belum dipilih']],
    ['checking, printer without drawer', 'checking', null, { printer: 'POS-58' }, ['accent', 'Menghubungi…'], ['ok', 'Siap'], ['', 'Belum diuji'], ['', 'Buka manual'], []],
    ['server down, printer with drawer', 'fail', 'lambat', { printer: 'POS-58', laci: true }, ['danger', 'Tidak terjangkau'], ['ok', 'Siap'], ['warn', 'Belum terdeteksi'], ['ok', 'Buka otomatis'], ['Server tidak terjangkau']],
    ['all ready', 'ok', 'ok', { printer: 'POS-58', laci: true }, ['ok', 'Terhubung · MS ms'], ['ok', 'Siap'], ['ok', 'Diuji JAM'], ['ok', 'Buka otomatis'], []],
    ['drawer without a printer', 'ok', null, { laci: true }, ['ok', 'Terhubung · MS ms'], ['warn', 'Belum dipilih'], ['', 'Belum diuji'], ['warn', 'Butuh printer'], ['Printer struk belum dipilih']],
  ])('%s', async (_n, server, pemindai, ubah, pServer, pPrinter, pScanner, pDrawer, masalah) => {
    await keadaan(server, pemindai);
    const isi = (p) => [p[0], p[1].replace('MS', String(status.statusServer.ms)).replace('JAM', status.statusPemindai.at)];
    const s = setelan(ubah);
    expect(status.statusPerangkat(s)).toEqual({ server: isi(pServer), printer: pPrinter, scanner: isi(pScanner), drawer: pDrawer });
    expect(status.masalahPerangkat(s)).toEqual(masalah);
  });

  it('reads the stored settings when none are given', () => {
    localStorage.setItem('qjt-perangkat', JSON.stringify({ printer: 'POS-80', laci: true }));
    expect(status.statusPerangkat().drawer).toEqual(['ok', 'Buka otomatis']);
    expect(status.masalahPerangkat()).toEqual(['Server belum dites']);
  });

  it('the device rows carry the keys of the pills, in order', () => {
    expect(status.barisPerangkat.map(([k]) => k)).toEqual(Object.keys(status.statusPerangkat(setelan())));
    expect(status.barisPerangkat.map(([, judul, ikon]) => [judul, ikon])).toEqual([
      ['Server toko', 'server'],
      ['Printer struk', 'printer'],
      ['Pemindai barcode', 'barcode'],
      ['Laci uang', 'inbox'],
    ]);
  });
});

describe('listeners and test notes', () => {
  it('calls listeners in order, survives one that throws, and removes one on request', () => {
    const urutan = [];
    const galat = vi.spyOn(console, 'error').mockImplementation(() => {});
    status.pantauStatus(() => urutan.push('a'));
    const lepas = status.pantauStatus(() => {
      urutan.push('b');
      throw new Error('gambar ulang gagal');
    });
    status.pantauStatus(() => urutan.push('c'));
    status.catatUjiPemindai('x', 100, false);
    expect(urutan).toEqual(['a', 'b', 'c']);
    expect(galat).toHaveBeenCalledTimes(1);
    lepas();
    status.catatUjiPemindai('x', 100, false);
    expect(urutan).toEqual(['a', 'b', 'c', 'a', 'c']);
  });

  it('keeps three notes, live, for the page', () => {
    const catatan = status.catatanUjiPerangkat();
    expect(catatan).toEqual({ printer: null, pemindai: null, laci: null });
    status.simpanCatatanUji('printer', 'Cetak uji terkirim 09.05');
    expect(catatan.printer).toBe('Cetak uji terkirim 09.05');
    expect(status.catatanUjiPerangkat()).toBe(catatan);
    expect(() => status.simpanCatatanUji('kamera', 'x')).toThrow(TypeError);
  });
});
