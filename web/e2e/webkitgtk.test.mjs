// The dialogs in WebKitGTK, the engine of the desktop shell on Linux, driven
// through WebKitWebDriver and MiniBrowser on a virtual display. Skipped where
// those programs are missing.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { WEB, sajikan } from './bantu.mjs';

const PENGEMUDI = '/usr/bin/WebKitWebDriver';
const PERAMBAN = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const XVFB = '/usr/bin/xvfb-run';
const ada = [PENGEMUDI, PERAMBAN, XVFB].every((f) => existsSync(f));
const ESC = '\uE00C';

/** @returns {Promise<number>} a free loopback port */
function portBebas() {
  return new Promise((ok, gagal) => {
    const s = createServer();
    s.once('error', gagal);
    s.listen(0, '127.0.0.1', () => {
      const { port } = /** @type {import('node:net').AddressInfo} */ (s.address());
      s.close(() => ok(port));
    });
  });
}

const tidur = (ms) => new Promise((ok) => setTimeout(ok, ms));

/** @type {Awaited<ReturnType<typeof sajikan>>} */
let server;
/** @type {import('node:child_process').ChildProcess} */
let proses;
let dasar = '';
let sesi = '';

/** One WebDriver command; every request is bounded. */
async function wd(metode, jalur, badan) {
  const r = await fetch(dasar + jalur, {
    method: metode,
    headers: { 'content-type': 'application/json' },
    body: badan ? JSON.stringify(badan) : undefined,
    signal: AbortSignal.timeout(20000),
  });
  const j = await r.json();
  if (!r.ok) throw new Error(`${metode} ${jalur}: ${JSON.stringify(j.value)}`);
  return j.value;
}

const js = (kode) => wd('POST', `/session/${sesi}/execute/sync`, { script: kode, args: [] });
const tekan = (k) =>
  wd('POST', `/session/${sesi}/actions`, {
    actions: [{ type: 'key', id: 'papan', actions: [{ type: 'keyDown', value: k }, { type: 'keyUp', value: k }] }],
  });
const klik = (x, y) =>
  wd('POST', `/session/${sesi}/actions`, {
    actions: [
      {
        type: 'pointer',
        id: 'tetikus',
        parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport' },
          { type: 'pointerDown', button: 0 },
          { type: 'pointerUp', button: 0 },
        ],
      },
    ],
  });
const keadaan = () =>
  js('return [...document.querySelectorAll("dialog")].map((d) => (d.open ? "open" : "shut") + (d.classList.contains("covered") ? "+covered" : ""))');

/** Waits, bounded, until the script gives a true value. */
async function tunggu(kode, ms = 10000) {
  const akhir = Date.now() + ms;
  while (Date.now() < akhir) {
    if (await js(kode)) return;
    await tidur(100);
  }
  throw new Error(`waited ${ms} ms for: ${kode}`);
}

describe('dialogs in WebKitGTK', { skip: !ada && 'WebKitWebDriver, MiniBrowser or xvfb-run missing' }, () => {
  before(async () => {
    server = await sajikan({
      '/src/': join(WEB, 'src'),
      '/uji/': join(WEB, 'e2e/halaman'),
      '/js/': join(WEB, 'public/js'),
    });
    const port = await portBebas();
    dasar = `http://127.0.0.1:${port}`;
    proses = spawn(XVFB, ['-a', PENGEMUDI, `--port=${port}`], { stdio: 'ignore', detached: true });
    const akhir = Date.now() + 20000;
    for (;;) {
      try {
        await fetch(`${dasar}/status`, { signal: AbortSignal.timeout(1000) });
        break;
      } catch (e) {
        if (Date.now() > akhir) throw e;
        await tidur(200);
      }
    }
    const s = await wd('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: PERAMBAN, args: ['--automation'] } } },
    });
    sesi = s.sessionId;
  }, { timeout: 60000 });

  after(async () => {
    if (sesi) await wd('DELETE', `/session/${sesi}`).catch(() => {});
    if (proses?.pid) {
      try {
        process.kill(-proses.pid, 'SIGTERM');
      } catch {
        /* already gone */
      }
    }
    await server?.tutup();
  });

  /** Opens the kit's test page afresh. */
  async function halaman() {
    await wd('POST', `/session/${sesi}/url`, { url: `${server.asal}/uji/uji.html` });
    await tunggu('return document.documentElement.dataset.ujiSiap === "1"');
  }

  it('keeps a held dialog open under Escape, close button and backdrop', { timeout: 60000 }, async () => {
    await halaman();
    await js('window.tahan = true; window.ditutup = 0; window.uji.dialogContoh({ tahan: () => window.tahan, onClose: () => window.ditutup++ })');
    for (let i = 0; i < 3; i++) await tekan(ESC);
    await klik(5, 5);
    const x = await js('const r = document.querySelector(".xclose").getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]');
    await klik(x[0], x[1]);
    for (let i = 0; i < 3; i++) await tekan(ESC);
    assert.deepEqual(await keadaan(), ['open']);
    assert.equal(await js('return window.ditutup'), 0);
    await js('window.tahan = false');
    await tekan(ESC);
    assert.deepEqual(await keadaan(), []);
    assert.equal(await js('return window.ditutup'), 1);
  });

  it('closes the topmost dialog on Escape, a dialog on its backdrop, and the page dialog only on Escape', { timeout: 60000 }, async () => {
    await halaman();
    await js('window.uji.dialogContoh(); window.uji.bukaDialog({ title: "Kedua", body: "isi" })');
    assert.deepEqual(await keadaan(), ['open+covered', 'open']);
    await tekan(ESC);
    assert.deepEqual(await keadaan(), ['open']);
    const tinggi = await js('return document.querySelector("dialog .dbody").getBoundingClientRect().height');
    assert.ok(tinggi > 150, `dialog body drawn ${tinggi} px high`);
    const b = await js('const r = document.querySelector("dialog .dbody").getBoundingClientRect(); return [r.x + 10, r.y + 10]');
    await klik(b[0], b[1]);
    assert.deepEqual(await keadaan(), ['open']);
    await klik(5, 5);
    assert.deepEqual(await keadaan(), []);

    await js('window.uji.bukaDialogPenuh({ title: "Halaman", isi: window.uji.buatEl("div", { class: "hw-page" }, "isi") })');
    await klik(5, 5);
    assert.deepEqual(await keadaan(), ['open']);
    await tekan(ESC);
    assert.deepEqual(await keadaan(), []);
  });

  it('draws the toast above the open dialog', { timeout: 60000 }, async () => {
    await halaman();
    await js('window.uji.dialogContoh(); window.uji.tampilkanToast("Setelan PC ini disimpan")');
    const diAtas = await js(
      'const t = document.querySelector(".toast").getBoundingClientRect(); const a = document.elementFromPoint(t.left + t.width / 2, t.top + t.height / 2); return !!(a && a.closest(".toast"))',
    );
    assert.equal(diAtas, true);
  });
});
