import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { barisStruk, escPosBytes } from './struk.js';

/** @type {typeof import('./perangkat.js')} */
let perangkat;

const KUNCI = 'qjt-perangkat';
const BAWAAN = { disiapkan: false, printer: '', pisau: false, umpan: 4, laci: false };
const UA_ANDROID = 'Mozilla/5.0 (Linux; Android 13; SM-A145F) AppleWebKit/537.36 Chrome/120.0.0.0 Mobile Safari/537.36';
const UA_ASLI = navigator.userAgent;

/** A fake shell: answers per command, unknown commands rejected as plain text. */
function pasangShell(jawab = {}) {
  const invoke = vi.fn(async (perintah, argumen) => {
    if (!jawab[perintah]) throw `perintah ${perintah} tidak ada`;
    return jawab[perintah](argumen);
  });
  globalThis.isLintara = true;
  globalThis.__LINTARA__ = { invoke };
  return invoke;
}

const simpan = (rekaman) => localStorage.setItem(KUNCI, typeof rekaman === 'string' ? rekaman : JSON.stringify(rekaman));
const tersimpan = () => JSON.parse(localStorage.getItem(KUNCI));

beforeEach(async () => {
  localStorage.clear();
  vi.resetModules();
  perangkat = await import('./perangkat.js');
});

afterEach(() => {
  delete globalThis.isLintara;
  delete globalThis.__LINTARA__;
  Object.defineProperty(navigator, 'userAgent', { value: UA_ASLI, configurable: true });
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('reading the device settings', () => {
  it.each([
    ['nothing stored', null, {}, false],
    ['an old record with only a server address', { server: 'http://10.0.0.2:8080' }, { disiapkan: true }, false],
    ['a printer without disiapkan', { printer: 'POS-58' }, { disiapkan: true, printer: 'POS-58' }, false],
    ['empty printer and server without disiapkan', { printer: '', server: '' }, {}, false],
    ['disiapkan null with a printer', { disiapkan: null, printer: 'POS-58' }, { disiapkan: true, printer: 'POS-58' }, false],
    ['disiapkan false with a printer', { disiapkan: false, printer: 'POS-58', server: 'http://x' }, { printer: 'POS-58' }, false],
    ['a full record', { disiapkan: true, printer: 'EPSON TM-T82', pisau: true, umpan: 6, laci: true }, { disiapkan: true, printer: 'EPSON TM-T82', pisau: true, umpan: 6, laci: true }, true],
    ['umpan 0', { disiapkan: true, umpan: 0 }, { disiapkan: true, umpan: 0 }, true],
    ['umpan null', { umpan: null }, { umpan: null }, true],
    ['a key of its own', { catatan: 'meja 2' }, { catatan: 'meja 2' }, false],
    ['corrupt JSON', '{"printer":"POS', {}, false],
    ['JSON null', 'null', {}, false],
    ['a JSON array', '[1,2]', {}, false],
    ['a JSON number', '5', {}, false],
  ])('%s', (_n, rekaman, harap, punyaUmpan) => {
    if (rekaman !== null) simpan(rekaman);
    const s = perangkat.setelanPerangkat();
    expect(s).toEqual({ ...BAWAAN, ...harap });
    expect(s).not.toHaveProperty('server');
    expect(perangkat.umpanTersimpan()).toBe(punyaUmpan);
  });

  it('treats unreadable storage as nothing stored', () => {
    simpan({ printer: 'POS-58', umpan: 2 });
    vi.stubGlobal('localStorage', {
      getItem: () => {
        throw new DOMException('blocked', 'SecurityError');
      },
    });
    expect(perangkat.setelanPerangkat()).toEqual(BAWAAN);
    expect(perangkat.umpanTersimpan()).toBe(false);
  });

  it('reads fresh on every call', () => {
    expect(perangkat.setelanPerangkat().printer).toBe('');
    simpan({ printer: 'POS-80' });
    expect(perangkat.setelanPerangkat().printer).toBe('POS-80');
  });
});

describe('saving the device settings', () => {
  it('writes an old record back without server, set up, with all five fields and its other keys', () => {
    simpan({ server: 'http://10.0.0.2:8080', catatan: 'meja 2' });
    const hasil = perangkat.simpanPerangkat({ laci: true });
    const harap = { ...BAWAAN, disiapkan: true, laci: true, catatan: 'meja 2' };
    expect(hasil).toEqual(harap);
    expect(tersimpan()).toEqual(harap);
    expect(perangkat.umpanTersimpan()).toBe(true);
  });

  it('writes a complete, valid record over corrupt JSON', () => {
    simpan('{{{');
    perangkat.simpanPerangkat({ printer: 'POS-58', disiapkan: true });
    expect(tersimpan()).toEqual({ ...BAWAAN, printer: 'POS-58', disiapkan: true });
  });

  it('returns the merged record when the write fails', () => {
    const asli = localStorage;
    vi.stubGlobal('localStorage', {
      getItem: (k) => asli.getItem(k),
      setItem: () => {
        throw new DOMException('full', 'QuotaExceededError');
      },
    });
    expect(perangkat.simpanPerangkat({ umpan: 2 })).toEqual({ ...BAWAAN, umpan: 2 });
    expect(asli.getItem(KUNCI)).toBeNull();
  });
});

describe('perluDisiapkan', () => {
  it.each([
    ['a browser without a record', false, null, false],
    ['a browser with a record not set up', false, { disiapkan: false }, false],
    ['the shell without a record', true, null, true],
    ['the shell with an old printer record', true, { printer: 'POS-58' }, false],
    ['the shell after the setup', true, { disiapkan: true }, false],
  ])('%s', (_n, shell, rekaman, harap) => {
    if (shell) pasangShell();
    if (rekaman) simpan(rekaman);
    expect(perangkat.perluDisiapkan()).toBe(harap);
  });
});

describe('daftarPrinter', () => {
  it('passes the shell answer on and the shell message as an error', async () => {
    const daftar = { printers: ['POS-58', 'Microsoft Print to PDF'], bawaan: 'Microsoft Print to PDF' };
    pasangShell({ daftar_printer: () => daftar });
    await expect(perangkat.daftarPrinter()).resolves.toEqual(daftar);
    pasangShell({ daftar_printer: () => Promise.reject('Daftar printer tidak bisa dibaca (kode 5)') });
    const e = await perangkat.daftarPrinter().catch((x) => x);
    expect(e).toBeInstanceOf(Error);
    expect(e.message).toBe('Daftar printer tidak bisa dibaca (kode 5)');
  });

  it('gives up after 60 s', async () => {
    vi.useFakeTimers();
    pasangShell({ daftar_printer: () => new Promise(() => {}) });
    const hasil = perangkat.daftarPrinter().catch((x) => x);
    await vi.advanceTimersByTimeAsync(59999);
    expect(vi.getTimerCount()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect((await hasil).message).toBe('Daftar printer tidak menjawab. Tekan Cari ulang untuk mencoba lagi.');
  });
});

describe('cetakMentah', () => {
  it.each([
    ['no printer stored', {}, {}],
    ['an override printer "" over a stored printer', { printer: 'POS-58' }, { printer: '' }],
  ])('fails before sending with %s', async (_n, rekaman, overrides) => {
    const invoke = pasangShell({ cetak_raw: () => null });
    simpan(rekaman);
    const e = await perangkat.cetakMentah(['OK'], overrides).catch((x) => x);
    expect(e).toBeInstanceOf(Error);
    expect(e.message).toBe('Printer struk belum dipilih. Buka Perangkat PC ini.');
    expect(invoke).not.toHaveBeenCalled();
  });

  it('names the menu of the platform in the message', async () => {
    Object.defineProperty(navigator, 'userAgent', { value: UA_ANDROID, configurable: true });
    pasangShell();
    await expect(perangkat.cetakMentah([])).rejects.toThrow('Printer struk belum dipilih. Buka Perangkat ini.');
  });

  it.each([
    ['a reset and a drawer pulse for no lines', { printer: 'POS-80', umpan: 9, pisau: true }, [], { umpan: 0, pisau: false, laci: true }, 'POS-80', [0x1b, 0x40, 0x1b, 0x70, 0x00, 0x19, 0xfa]],
    ['the stored feed, cut and pulse', { printer: 'POS-80', umpan: 2, pisau: true, laci: true }, ['OK'], {}, 'POS-80',
      [0x1b, 0x40, 0x4f, 0x4b, 0x0a, 0x0a, 0x0a, 0x1d, 0x56, 0x42, 0x00, 0x1b, 0x70, 0x00, 0x19, 0xfa]],
    ['the default feed of 4 when none is stored', { printer: 'POS-80' }, ['OK'], {}, 'POS-80', [0x1b, 0x40, 0x4f, 0x4b, 0x0a, 0x0a, 0x0a, 0x0a, 0x0a]],
    ['an override printer, name sent as given', { printer: 'POS-80', umpan: 0 }, ['OK'], { printer: ' Dapur ' }, ' Dapur ', [0x1b, 0x40, 0x4f, 0x4b, 0x0a]],
    ['an override of undefined replacing nothing', { printer: 'POS-80', umpan: 1 }, ['OK'], { umpan: undefined }, 'POS-80', [0x1b, 0x40, 0x4f, 0x4b, 0x0a, 0x0a]],
  ])('sends %s', async (_n, rekaman, lines, overrides, printer, data) => {
    const invoke = pasangShell({ cetak_raw: () => null });
    simpan(rekaman);
    await expect(perangkat.cetakMentah(lines, overrides)).resolves.toBeUndefined();
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(invoke).toHaveBeenCalledWith('cetak_raw', { printer, data });
  });

  it('sends the receipt bytes exactly as built from its lines', async () => {
    const invoke = pasangShell({ cetak_raw: () => null });
    simpan({ printer: 'POS-58', umpan: 3, laci: true });
    const lines = barisStruk({ receipt_no: 'K1-000001', created_at: '2024-03-05T06:30:00Z', lines: [], payments: [], total: 0 }, {}, 32);
    await perangkat.cetakMentah(lines);
    expect(invoke.mock.calls[0][1].data).toEqual(escPosBytes(lines, { umpan: 3, pisau: false, laci: true }));
  });

  it('fails with the shell message', async () => {
    pasangShell({ cetak_raw: () => Promise.reject('Printer "POS-80" tidak bisa dibuka (kode 1801)') });
    simpan({ printer: 'POS-80' });
    const e = await perangkat.cetakMentah(['OK']).catch((x) => x);
    expect(e).toBeInstanceOf(Error);
    expect(e.message).toBe('Printer "POS-80" tidak bisa dibuka (kode 1801)');
  });

  it('gives up after 45 s and ignores the answer that comes later', async () => {
    vi.useFakeTimers();
    /** @type {(v: null) => void} */
    let jawab = () => {};
    pasangShell({
      cetak_raw: () =>
        new Promise((ok) => {
          jawab = ok;
        }),
    });
    simpan({ printer: 'POS-80' });
    const hasil = perangkat.cetakMentah(['OK']).then(
      () => 'tercetak',
      (e) => e.message,
    );
    await vi.advanceTimersByTimeAsync(45000);
    jawab(null);
    await vi.advanceTimersByTimeAsync(1000);
    expect(await hasil).toBe('Printer tidak menjawab. Periksa printer menyala dan dekat, lalu coba lagi.');
  });
});
