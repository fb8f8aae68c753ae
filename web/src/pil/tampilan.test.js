// Theme, layout and the pre-module scripts.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

/** Makes matchMedia answer `cocok` for the given queries. */
function aturMedia(cocok) {
  const pendengar = [];
  globalThis.matchMedia = vi.fn((q) => ({
    matches: !!cocok[q],
    media: q,
    addEventListener: (_t, f) => pendengar.push({ q, f }),
  }));
  return (q, nilai) => {
    cocok[q] = nilai;
    for (const p of pendengar) if (p.q === q) p.f();
  };
}

const asliMedia = globalThis.matchMedia;

beforeEach(() => {
  localStorage.clear();
  vi.resetModules();
  document.documentElement.className = '';
  delete document.documentElement.dataset.theme;
});

afterEach(() => {
  globalThis.matchMedia = asliMedia;
});

describe('tema', () => {
  it.each([
    ['dark', false, 'dark', 'dark'],
    ['light', true, 'light', 'light'],
    ['system', true, 'system', 'dark'],
    ['system', false, 'system', 'light'],
    [null, true, 'system', 'dark'],
    ['ungu', false, 'system', 'light'],
  ])('stored %j with a dark platform %j: choice %s, theme %s', async (tersimpan, gelap, pilihan, aktif) => {
    aturMedia({ '(prefers-color-scheme: dark)': gelap });
    if (tersimpan) localStorage.setItem('qjt-theme', tersimpan);
    const tema = await import('./tema.js');
    expect(tema.pilihanTema()).toBe(pilihan);
    expect(tema.temaAktif()).toBe(aktif);
  });

  it('aturTema stores, applies and fires qjt-tema without data', async () => {
    aturMedia({});
    const tema = await import('./tema.js');
    const dengar = vi.fn();
    globalThis.addEventListener('qjt-tema', dengar);
    tema.aturTema('dark');
    expect(localStorage.getItem('qjt-theme')).toBe('dark');
    expect(document.documentElement.dataset.theme).toBe('dark');
    tema.aturTema('system');
    expect(localStorage.getItem('qjt-theme')).toBe('system');
    expect(document.documentElement.dataset.theme).toBe('light');
    expect(dengar).toHaveBeenCalledTimes(2);
    expect(dengar.mock.calls[0][0]).not.toHaveProperty('detail');
    globalThis.removeEventListener('qjt-tema', dengar);
  });

  it('follows a platform change only while the choice is system', async () => {
    const ubah = aturMedia({ '(prefers-color-scheme: dark)': false });
    const tema = await import('./tema.js');
    const dengar = vi.fn();
    globalThis.addEventListener('qjt-tema', dengar);
    tema.pantauTemaSistem();
    ubah('(prefers-color-scheme: dark)', true);
    expect(document.documentElement.dataset.theme).toBe('dark');
    localStorage.setItem('qjt-theme', 'light');
    ubah('(prefers-color-scheme: dark)', false);
    expect(dengar).toHaveBeenCalledTimes(1);
    globalThis.removeEventListener('qjt-tema', dengar);
  });
});

describe('tata', () => {
  const SEMPIT = '(max-width: 760px)';

  it.each([
    ['?tata=mobile', null, false, true, 'mobile'],
    ['?tata=desktop', 'mobile', true, false, 'desktop'],
    ['', 'mobile', false, true, 'mobile'],
    ['', 'desktop', true, false, 'desktop'],
    ['', null, true, true, null],
    ['', null, false, false, null],
    ['?tata=auto', 'mobile', false, false, null],
    ['?tata=besar', 'desktop', true, false, 'desktop'],
  ])('query %j, stored %j, narrow window %j: mobile %j, stored after %j', async (cari, tersimpan, sempit, mobile, sesudah) => {
    aturMedia({ [SEMPIT]: sempit });
    if (tersimpan) localStorage.setItem('qjt-tata', tersimpan);
    history.replaceState(null, '', `/${cari}`);
    const tata = await import('./tata.js');
    expect(tata.pasangTata()).toBe(mobile);
    expect(tata.tataMobile()).toBe(mobile);
    expect(document.documentElement.classList.contains('tata-mobile')).toBe(mobile);
    expect(localStorage.getItem('qjt-tata')).toBe(sesudah);
    history.replaceState(null, '', '/');
  });

  it('follows the window width while nothing is chosen', async () => {
    const ubah = aturMedia({ [SEMPIT]: false });
    const tata = await import('./tata.js');
    tata.pasangTata();
    ubah(SEMPIT, true);
    expect(tata.tataMobile()).toBe(true);
    ubah(SEMPIT, false);
    expect(tata.tataMobile()).toBe(false);
  });
});

describe('pre-module scripts', () => {
  it.each(['theme.js', 'cek-webview.js'])('%s keeps CR LF line ends', (nama) => {
    const teks = readFileSync(join(process.cwd(), 'public/js', nama), 'latin1');
    expect(teks).toContain('\r\n');
    expect(teks.replace(/\r\n/g, '')).not.toMatch(/[\r\n]/);
  });
});
