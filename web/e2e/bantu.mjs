// Shared pieces of the browser tests: a static file server on loopback, a
// headless Chromium with a fresh profile, and the set-up of a test file that
// starts both.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';

export const WEB = fileURLToPath(new URL('..', import.meta.url));
export const HASIL = join(WEB, 'test-results');

const JENIS = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm',
};

/**
 * @param {string} akar
 * @param {string} jalur path below the mount, starting with "/"
 * @returns {string | null} the file inside `akar`, or null
 */
function berkasDi(akar, jalur) {
  const calon = [jalur, jalur.endsWith('/') ? `${jalur}index.html` : null].filter(Boolean);
  for (const c of calon) {
    const f = normalize(join(akar, c));
    if (f !== akar && !f.startsWith(akar.endsWith(sep) ? akar : akar + sep)) return null;
    try {
      if (statSync(f).isFile()) return f;
    } catch {
      /* next candidate */
    }
  }
  return null;
}

/**
 * Serves directories on 127.0.0.1 at a free port. `pasang` maps a URL prefix
 * (ending in "/") to a directory; the longest prefix wins.
 * @param {Record<string, string>} pasang
 * @returns {Promise<{ asal: string, tutup: () => Promise<void> }>}
 */
export async function sajikan(pasang) {
  const urutan = Object.entries(pasang).sort((a, b) => b[0].length - a[0].length);
  const server = createServer((req, res) => {
    const jalur = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const cocok = urutan.find(([awal]) => jalur.startsWith(awal));
    const f = cocok ? berkasDi(cocok[1], jalur.slice(cocok[0].length - 1)) : null;
    if (!f) {
      res.writeHead(404, { 'content-type': 'text/plain' });
      res.end('tidak ada');
      return;
    }
    res.writeHead(200, {
      'content-type': JENIS[extname(f)] ?? 'application/octet-stream',
      'cache-control': 'no-store',
    });
    res.end(readFileSync(f));
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = /** @type {import('node:net').AddressInfo} */ (server.address());
  return {
    asal: `http://127.0.0.1:${port}`,
    tutup: () => new Promise((ok) => server.close(() => ok())),
  };
}

/**
 * Starts headless Chromium with a fresh profile directory.
 * @returns {Promise<{ konteks: import('playwright-core').BrowserContext, tutup: () => Promise<void> }>}
 */
export async function bukaPeramban() {
  const profil = mkdtempSync(join(tmpdir(), 'lintara-e2e-'));
  const konteks = await chromium.launchPersistentContext(profil, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    timeout: 30000,
    viewport: { width: 1280, height: 800 },
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  konteks.setDefaultTimeout(10000);
  konteks.setDefaultNavigationTimeout(15000);
  return {
    konteks,
    tutup: async () => {
      await konteks.close();
      rmSync(profil, { recursive: true, force: true });
    },
  };
}

/**
 * The test pages (`/uji/`) with the source modules (`/src/`) and the
 * pre-module scripts (`/js/`) they load.
 */
export const SUMBER = {
  '/src/': join(WEB, 'src'),
  '/uji/': join(WEB, 'e2e/halaman'),
  '/js/': join(WEB, 'public/js'),
};

/** The built pages. */
export const DIST = { '/': join(WEB, 'dist') };

/**
 * @typedef {{
 *   peramban: Awaited<ReturnType<typeof bukaPeramban>>,
 *   [nama: string]: Awaited<ReturnType<typeof sajikan>> | Awaited<ReturnType<typeof bukaPeramban>>,
 * }} Uji
 */

/**
 * Registers the test file's set-up: before its tests, the front end is built
 * (with `bangun`), each of `layanan` is served under its name (what `sajikan`
 * takes; the test pages as `server` by default), Chromium is started and the
 * screenshot folder made; after them all of it is closed. The record returned
 * holds the servers and `peramban` once the tests run.
 * @param {{ bangun?: boolean, layanan?: Record<string, Record<string, string>> }} [opsi]
 * @returns {Uji}
 */
export function siapkanUji({ bangun = false, layanan = { server: SUMBER } } = {}) {
  const uji = /** @type {Uji} */ ({});
  before(
    async () => {
      if (bangun) {
        execFileSync('npx', ['vite', 'build', '--logLevel', 'warn'], { cwd: WEB, stdio: 'inherit', timeout: 180000 });
      }
      for (const [nama, pasang] of Object.entries(layanan)) uji[nama] = await sajikan(pasang);
      uji.peramban = await bukaPeramban();
      mkdirSync(HASIL, { recursive: true });
    },
    { timeout: bangun ? 240000 : 60000 },
  );
  after(async () => {
    await uji.peramban?.tutup();
    for (const nama of Object.keys(layanan)) await uji[nama]?.tutup();
  });
  return uji;
}
