import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

/** @type {typeof import('./platform.js')} */
let platform;
/** @type {typeof import('./api.js')} */
let api;
/** The request function siapkanPlatform installed, captured from pasangFetch. */
let terpasang = null;

const ASAL_TOKO = new URL(__ALAMAT_SERVER_TOKO__).origin;
const UA_WINDOWS = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36 Edg/120.0.0.0';
const UA_ANDROID = 'Mozilla/5.0 (Linux; Android 13; SM-A145F) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Mobile Safari/537.36';
const UA_IPHONE = 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148';
const UA_MAC = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko)';

const balas = (data) => ({ status: 200, ok: true, json: async () => data });

/** Sets the browser facts the platform is read from. */
function aturPeramban(ua, sentuh = 0) {
  Object.defineProperty(navigator, 'userAgent', { value: ua, configurable: true });
  Object.defineProperty(navigator, 'maxTouchPoints', { value: sentuh, configurable: true });
}

/**
 * Marks the page as running in the shell with a command bridge that answers
 * from `jawab` (a function per command); an unknown command is rejected with
 * a plain text, as the shell rejects.
 */
function pasangShell(jawab = {}) {
  const semua = { 'plugin:app|version': () => '0.7.7', ...jawab };
  const invoke = vi.fn(async (perintah, argumen) => {
    if (!semua[perintah]) throw `perintah ${perintah} tidak ada`;
    return semua[perintah](argumen);
  });
  globalThis.isLintara = true;
  globalThis.__LINTARA__ = { invoke };
  return invoke;
}

/** Replaces the HTTP bridge module by one whose fetch is `fetchPalsu`. */
function jembatan(fetchPalsu) {
  vi.doMock('../jembatan-http/index.js', () => ({ fetch: fetchPalsu }));
}

beforeEach(async () => {
  localStorage.clear();
  vi.resetModules();
  terpasang = null;
  vi.doMock('./api.js', async (importOriginal) => {
    const asli = await importOriginal();
    return {
      ...asli,
      pasangFetch: (f) => {
        terpasang = f;
        asli.pasangFetch(f);
      },
    };
  });
  api = await import('./api.js');
  platform = await import('./platform.js');
  aturPeramban(UA_WINDOWS);
  globalThis.fetch = vi.fn(async () => balas({ dari: 'halaman' }));
});

afterEach(() => {
  delete globalThis.isLintara;
  delete globalThis.__LINTARA__;
  vi.doUnmock('./api.js');
  vi.doUnmock('../jembatan-http/index.js');
  vi.useRealTimers();
  vi.restoreAllMocks();
  document.documentElement.className = '';
  document.documentElement.removeAttribute('style');
});

describe('host facts', () => {
  it.each([
    ['a browser', undefined, UA_WINDOWS, 0, false, null, 'Windows'],
    ['a flag that is not true', 'true', UA_WINDOWS, 0, false, null, 'Windows'],
    ['the Windows shell', true, UA_WINDOWS, 0, true, 'windows', 'Windows'],
    ['an Android shell', true, UA_ANDROID, 5, true, 'android', 'Android'],
    ['android in lower case', true, 'Mozilla/5.0 (Linux; android 9)', 0, true, 'android', 'Android'],
    ['an iPhone shell', true, UA_IPHONE, 5, true, 'ios', 'iOS'],
    ['iphone in lower case', true, 'Mozilla/5.0 (iphone)', 5, true, 'windows', 'Windows'],
    ['an iPad reporting Macintosh with touch', true, UA_MAC, 5, true, 'ios', 'iOS'],
    ['a Macintosh without touch', true, UA_MAC, 0, true, 'windows', 'Windows'],
    ['a Macintosh with one touch point', true, UA_MAC, 1, true, 'windows', 'Windows'],
  ])('%s', (_n, flag, ua, sentuh, di, p, nama) => {
    if (flag !== undefined) globalThis.isLintara = flag;
    aturPeramban(ua, sentuh);
    expect(platform.diAplikasi()).toBe(di);
    expect(platform.platformAplikasi()).toBe(p);
    expect(platform.platformPonsel()).toBe(p === 'android' || p === 'ios');
    expect(platform.teksPlatform().platformNama).toBe(nama);
    expect(platform.versiAplikasi()).toBe('');
  });

  it('reads the flag at every call', () => {
    expect(platform.diAplikasi()).toBe(false);
    globalThis.isLintara = true;
    expect(platform.diAplikasi()).toBe(true);
    delete globalThis.isLintara;
    expect(platform.diAplikasi()).toBe(false);
  });

  it('the iOS wording is the Android wording with its own name', () => {
    const { TEKS_ANDROID, TEKS_IOS, TEKS_WINDOWS } = platform;
    expect({ ...TEKS_IOS, aplikasi: TEKS_ANDROID.aplikasi, platformNama: TEKS_ANDROID.platformNama }).toEqual(TEKS_ANDROID);
    expect([TEKS_IOS.aplikasi, TEKS_IOS.platformNama]).toEqual(['Aplikasi kasir iOS', 'iOS']);
    expect(Object.keys(TEKS_WINDOWS).sort()).toEqual(Object.keys(TEKS_ANDROID).sort());
    expect(Object.keys(TEKS_WINDOWS)).toHaveLength(13);
    expect(Object.isFrozen(TEKS_WINDOWS)).toBe(true);
  });
});

describe('panggilPerintah and bukaTautan', () => {
  it('passes the command and its arguments and resolves with the answer', async () => {
    const invoke = pasangShell({ daftar_printer: () => ({ printers: ['A'], bawaan: null }), kosong: () => undefined, nol: () => null });
    await expect(platform.panggilPerintah('daftar_printer')).resolves.toEqual({ printers: ['A'], bawaan: null });
    expect(invoke).toHaveBeenCalledWith('daftar_printer', {});
    await expect(platform.panggilPerintah('nol', { a: 1 })).resolves.toBeNull();
    await expect(platform.panggilPerintah('kosong')).resolves.toBeNull();
  });

  it('rejects with the shell message as plain text', async () => {
    pasangShell({ cetak_raw: () => Promise.reject('Printer tidak ditemukan (kode 1801)') });
    const galat = await platform.panggilPerintah('cetak_raw', { printer: 'X', data: [] }).catch((e) => e);
    expect(galat).toBe('Printer tidak ditemukan (kode 1801)');
  });

  it('turns a bridge that throws at once into a rejection', async () => {
    globalThis.isLintara = true;
    globalThis.__LINTARA__ = {
      invoke: () => {
        throw 'jembatan rusak';
      },
    };
    await expect(platform.panggilPerintah('x')).rejects.toBe('jembatan rusak');
  });

  it('rejects in a browser, where no shell answers', async () => {
    await expect(platform.panggilPerintah('daftar_printer')).rejects.toBe(platform.PESAN_TANPA_APLIKASI);
  });

  it('bukaTautan asks the link opener and passes its refusal on', async () => {
    const invoke = pasangShell({
      'plugin:opener|open_url': ({ url }) => (url.startsWith('https:') ? null : Promise.reject('Alamat tidak diizinkan')),
    });
    await expect(platform.bukaTautan('https://tamru.example/masuk')).resolves.toBeUndefined();
    expect(invoke).toHaveBeenLastCalledWith('plugin:opener|open_url', { url: 'https://tamru.example/masuk' });
    await expect(platform.bukaTautan('file:///etc/passwd')).rejects.toBe('Alamat tidak diizinkan');
  });
});

describe('batasWaktu', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  it('settles like the promise when it comes first, and leaves no timer', async () => {
    await expect(platform.batasWaktu(Promise.resolve(7), 1000, 'habis')).resolves.toBe(7);
    await expect(platform.batasWaktu(Promise.reject('pesan shell'), 1000, 'habis')).rejects.toBe('pesan shell');
    expect(vi.getTimerCount()).toBe(0);
  });

  it('fails with the message when the time runs out and drops the late answer', async () => {
    /** @type {(v: unknown) => void} */
    let jawab = () => {};
    const lambat = new Promise((ok) => {
      jawab = ok;
    });
    const hasil = platform.batasWaktu(lambat, 45000, 'Printer tidak menjawab.').then(
      (v) => ({ ok: v }),
      (e) => ({ galat: e }),
    );
    let selesai = false;
    void hasil.then(() => {
      selesai = true;
    });
    await vi.advanceTimersByTimeAsync(44999);
    expect(selesai).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    const akhir = await hasil;
    expect(akhir.galat).toBeInstanceOf(Error);
    expect(akhir.galat.message).toBe('Printer tidak menjawab.');
    jawab('terlambat');
    await vi.advanceTimersByTimeAsync(10000);
    expect(await hasil).toBe(akhir);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('siapkanPlatform', () => {
  it('does nothing in a browser', async () => {
    const bridge = vi.fn();
    jembatan(bridge);
    await platform.siapkanPlatform();
    expect(terpasang).toBeNull();
    expect(api.asalServer()).toBe(location.origin);
    expect(platform.versiAplikasi()).toBe('');
    await api.apiGet('/api/v1/toko');
    const [alamat, opsi] = globalThis.fetch.mock.calls[0];
    expect(alamat).toBe(`${location.origin}/api/v1/toko`);
    expect(opsi.headers['x-client']).toBeUndefined();
    expect(bridge).not.toHaveBeenCalled();
  });

  it('in the Windows shell sends every request through the bridge to the built-in server with x-client', async () => {
    const invoke = pasangShell();
    const bridge = vi.fn(async () => balas({ ok: true }));
    jembatan(bridge);
    await platform.siapkanPlatform();
    expect(invoke).toHaveBeenCalledWith('plugin:app|version', {});
    expect(platform.versiAplikasi()).toBe('0.7.7');
    expect(api.asalServer()).toBe(ASAL_TOKO);

    await expect(api.apiGet('/api/v1/auth/me')).resolves.toEqual({ ok: true });
    await expect(api.cekServer()).resolves.toBeGreaterThanOrEqual(1);
    expect(globalThis.fetch).not.toHaveBeenCalled();
    expect(bridge.mock.calls.map(([a]) => a)).toEqual([`${ASAL_TOKO}/api/v1/auth/me`, `${ASAL_TOKO}/api/v1/health`]);
    expect(bridge.mock.calls[0][1].headers['x-client']).toBe('windows/0.7.7');
    // The page's own origin is refused from now on.
    await expect(api.apiGet(`${location.origin}/api/v1/auth/me`)).rejects.toThrow(/ditolak/);
    // No screen-edge commands outside Android.
    expect(invoke.mock.calls.map(([p]) => p)).toEqual(['plugin:app|version']);
  });

  it.each([
    ['an abort-named failure after the signal fired', true, () => new DOMException('The operation was aborted.', 'AbortError'), 'AbortError', 'Permintaan dibatalkan'],
    ['any failure after the signal fired', true, () => new Error('koneksi putus'), 'AbortError', 'Permintaan dibatalkan'],
    ['an error without an abort', false, () => new Error('Sambungan ditolak'), 'TypeError', 'Sambungan ditolak'],
    ['a plain text without an abort', false, () => 'tidak bisa menghubungi server', 'TypeError', 'tidak bisa menghubungi server'],
  ])('the bridge request function reports %s', async (_n, batal, galat, nama, pesan) => {
    pasangShell();
    jembatan(async () => {
      throw galat();
    });
    await platform.siapkanPlatform();
    const pengendali = new AbortController();
    if (batal) pengendali.abort();
    const e = await terpasang(`${ASAL_TOKO}/api/v1/x`, { method: 'GET', signal: pengendali.signal }).catch((x) => x);
    expect(e).toBeInstanceOf(Error);
    expect(e.name).toBe(nama);
    expect(e.message).toBe(pesan);
    if (nama === 'TypeError') expect(e).toBeInstanceOf(TypeError);
  });

  it('a failing bridge reaches the API caller as an unreachable server', async () => {
    pasangShell();
    jembatan(async () => {
      throw new Error('error sending request');
    });
    await platform.siapkanPlatform();
    const e = await api.apiGet('/api/v1/x').catch((x) => x);
    expect(e).toBeInstanceOf(api.GalatJaringan);
    expect(e.message).toBe(api.PESAN_JARINGAN);
  });

  it('fails and changes nothing when the bridge cannot be loaded', async () => {
    pasangShell();
    vi.doMock('../jembatan-http/index.js', () => {
      throw new Error('Modul jembatan tidak termuat');
    });
    // (the test runner wraps the module's own error in one of its own)
    await expect(platform.siapkanPlatform()).rejects.toBeInstanceOf(Error);
    expect(terpasang).toBeNull();
    expect(api.asalServer()).toBe(location.origin);
    expect(platform.versiAplikasi()).toBe('');
    await api.apiGet('/api/v1/x');
    expect(globalThis.fetch.mock.calls[0][1].headers['x-client']).toBeUndefined();
  });

  it('fails with an error when the version cannot be read, with the bridge and origin already in place', async () => {
    pasangShell({ 'plugin:app|version': () => Promise.reject('Perintah ditolak') });
    const bridge = vi.fn(async () => balas({ ok: true }));
    jembatan(bridge);
    const e = await platform.siapkanPlatform().catch((x) => x);
    expect(e).toBeInstanceOf(Error);
    expect(e.message).toBe('Perintah ditolak');
    expect(platform.versiAplikasi()).toBe('');
    await api.apiGet('/api/v1/x');
    expect(bridge.mock.calls[0][0]).toBe(`${ASAL_TOKO}/api/v1/x`);
    expect(bridge.mock.calls[0][1].headers['x-client']).toBeUndefined();
  });
});

describe('screen edges', () => {
  it.each([
    ['#AbC', '#AAbbCC'],
    ['  #1a2b3c ', '#1a2b3c'],
    ['#12345', '#ffffff'],
    ['rgb(1, 2, 3)', '#ffffff'],
    ['', '#ffffff'],
  ])('widens %j to %j', (masuk, keluar) => {
    expect(platform.warnaTepi(masuk)).toBe(keluar);
  });

  it('on Android sets the edges at start and again on every theme change', async () => {
    aturPeramban(UA_ANDROID, 5);
    const invoke = pasangShell({ tepi_layar: () => null, warna_tepi: () => null });
    jembatan(async () => balas({}));
    document.documentElement.style.setProperty('--surface', '#fff');
    await platform.siapkanPlatform();
    await vi.waitFor(() => expect(invoke).toHaveBeenCalledWith('warna_tepi', { latar: '#ffffff', gelap: false }), { timeout: 1000 });
    expect(document.documentElement.classList.contains('tepi-asli')).toBe(true);
    expect(api.asalServer()).toBe(ASAL_TOKO);

    localStorage.setItem('qjt-theme', 'dark');
    document.documentElement.style.setProperty('--surface', '#18202a');
    globalThis.dispatchEvent(new Event('qjt-tema'));
    await vi.waitFor(() => expect(invoke).toHaveBeenCalledWith('warna_tepi', { latar: '#18202a', gelap: true }), { timeout: 1000 });
    expect(invoke.mock.calls.filter(([p]) => p === 'tepi_layar')).toHaveLength(2);
  });

  it('writes only a console warning when the shell refuses', async () => {
    aturPeramban(UA_ANDROID, 5);
    const invoke = pasangShell({ tepi_layar: () => Promise.reject('tidak didukung') });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await platform.aturTepiLayar();
    expect(warn).toHaveBeenCalledWith('Tepi layar gagal diatur', 'tidak didukung');
    expect(invoke.mock.calls.map(([p]) => p)).toEqual(['tepi_layar']);
    expect(document.documentElement.classList.contains('tepi-asli')).toBe(false);
  });
});
