// The boot of both pages: the platform is prepared first, and a page that
// cannot start shows the failure in its boot box with "Coba lagi".
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const KOTAK_BOOT = `<div id="app" class="app"><div class="main boot"><div class="boot-box" role="status">
  <span class="spin" aria-hidden="true"></span><b>Memuat…</b><span class="muted">Menghubungi server toko.</span>
</div></div></div><div id="print-area"></div><div id="toasts"></div>`;

beforeEach(() => {
  vi.resetModules();
  localStorage.clear();
  document.body.innerHTML = KOTAK_BOOT;
});

afterEach(() => {
  delete globalThis.isLintara;
  delete globalThis.__LINTARA__;
  vi.doUnmock('../jembatan-http/index.js');
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const kotak = () => document.querySelector('#app .boot-box');

describe.each([
  ['cashier page', '../kasir/main.js'],
  ['owner pages', '../pemilik/main.js'],
])('%s', (_n, entri) => {
  it('keeps the boot box in a browser', async () => {
    await import(entri);
    await new Promise((ok) => setTimeout(ok, 0));
    expect(kotak().textContent).toMatch(/Memuat…\s*Menghubungi server toko\./);
  });

  it('prepares the platform inside the shell before anything else', async () => {
    const invoke = vi.fn(async () => '0.7.7');
    globalThis.isLintara = true;
    globalThis.__LINTARA__ = { invoke };
    vi.doMock('../jembatan-http/index.js', () => ({ fetch: vi.fn() }));
    const api = await import('./api.js');
    await import(entri);
    await vi.waitFor(() => expect(invoke).toHaveBeenCalledWith('plugin:app|version', {}), { timeout: 1000 });
    await vi.waitFor(() => expect(api.asalServer()).toBe(new URL(__ALAMAT_SERVER_TOKO__).origin), { timeout: 1000 });
    expect(kotak().classList.contains('gagal')).toBe(false);
  });

  it('shows a failed start with its message and a button that reloads', async () => {
    globalThis.isLintara = true;
    globalThis.__LINTARA__ = { invoke: async () => Promise.reject('Versi aplikasi tidak terbaca') };
    vi.doMock('../jembatan-http/index.js', () => ({ fetch: vi.fn() }));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const muatUlang = vi.fn();
    vi.stubGlobal('location', { ...location, reload: muatUlang });
    await import(entri);
    await vi.waitFor(() => expect(kotak().classList.contains('gagal')).toBe(true), { timeout: 1000 });
    expect(kotak().querySelector('b').textContent).toBe('Versi aplikasi tidak terbaca');
    expect(kotak().querySelector('.spin')).toBeNull();
    const tombol = kotak().querySelector('button');
    expect(tombol.textContent).toBe('Coba lagi');
    tombol.click();
    expect(muatUlang).toHaveBeenCalledTimes(1);
  });
});

describe('tampilkanGagalBoot', () => {
  it('makes a boot box when the page has none left', async () => {
    const { tampilkanGagalBoot } = await import('./boot.js');
    document.getElementById('app').replaceChildren(document.createElement('main'));
    tampilkanGagalBoot('Server toko tidak terjangkau');
    expect(document.querySelectorAll('#app .main.boot .boot-box.gagal[role=status]')).toHaveLength(1);
    expect(kotak().textContent).toBe('Server toko tidak terjangkauCoba lagi');
  });
});
