// A sale's receipt from the cashier page of the real program: with a printer
// chosen on this device it reaches the CUPS queue as exactly the receipt's
// ESC/POS bytes; without one the page says where to choose it and opens the
// print dialog. Store-server requests travel through the shell's HTTP bridge.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { startDisplay, openProgram, startCups, waitFor } from './harness.mjs';
import { barisStruk, escPosBytes } from '../../../../web/src/pil/struk.js';
import { konteksContoh, jualContoh as sale } from '../../../../web/src/testing/contoh.js';
// The built-in store-server address of a default build.
const STORE_PORT = 8080;

// The store's own feed applies while the device has stored none.
const context = { ...konteksContoh, tenant: { ...konteksContoh.tenant, receipt_feed: 5 } };

let display;
let driver;
let cups;
let store;
const requests = [];

const jobs = () => cups.jobs('struk');

/** Runs `body` in the cashier page with the shared core as `pil`. */
function inPage(body, args = []) {
  return driver.executeAsync(
    `const args = [...arguments]; const done = args.pop();
     const href = document.querySelector('link[rel="modulepreload"][href*="/pil-"]').href;
     import(href).then(async (pil) => { ${body} }).then(done, (e) => done({ error: String(e && e.message || e) }));`,
    args,
  );
}

async function reloadWith(device, width) {
  await driver.execute(
    `localStorage.setItem('qjt-perangkat', arguments[0]); localStorage.setItem('qjt-lebar-kertas', arguments[1]);`,
    [JSON.stringify(device), String(width)],
  );
  await driver.navigate('lintara://localhost/index.html');
  await waitFor(async () => (await driver.title()) === 'Kasir', 10000, 'the cashier page');
  await waitFor(async () => driver.execute(`return document.querySelector('link[rel="modulepreload"][href*="/pil-"]') !== null`), 5000, 'the shared core');
}

before(async () => {
  store = createServer((req, res) => {
    requests.push({ method: req.method, url: req.url, headers: req.headers });
    res.writeHead(200, { 'content-type': 'application/json' });
    res.end(JSON.stringify({ ok: true }));
  });
  await new Promise((ok, fail) => {
    store.once('error', (e) => fail(new Error(`the store-server double needs 127.0.0.1:${STORE_PORT}: ${e.message}`)));
    store.listen(STORE_PORT, '127.0.0.1', ok);
  });
  display = await startDisplay();
  cups = await startCups(display, ['struk']);
  driver = await openProgram(display);
});

after(async () => {
  await driver?.stop();
  await cups?.stop();
  await display?.stop();
  store?.close();
});

test('a receipt prints on the chosen printer as exactly its ESC/POS bytes with this device\'s settings', async () => {
  await reloadWith({ disiapkan: true, printer: 'struk', pisau: true, umpan: 2, laci: true }, 58);
  const before = jobs().length;
  const answer = await inPage(`pil.cetakStruk(args[0], args[1]); return 'sent';`, [sale, context]);
  assert.equal(answer, 'sent');
  const files = await waitFor(() => (jobs().length > before ? jobs() : null), 15000, 'the print job');
  const job = files.at(-1);
  const expected = escPosBytes(barisStruk(sale, context, 32), { umpan: 2, pisau: true, laci: true });
  assert.deepEqual([...readFileSync(job)], expected);
});

test('a device that never stored its feed uses the store\'s feed', async () => {
  await reloadWith({ printer: 'struk' }, 80);
  const before = jobs().length;
  await inPage(`pil.cetakStruk(args[0], args[1]); return 'sent';`, [sale, context]);
  const files = await waitFor(() => (jobs().length > before ? jobs() : null), 15000, 'the print job');
  const job = files.at(-1);
  const expected = escPosBytes(barisStruk(sale, context, 48), { umpan: 5, pisau: false, laci: false });
  assert.deepEqual([...readFileSync(job)], expected);
});

test('without a chosen printer the toast names the profile menu and the print dialog is asked for', async () => {
  await reloadWith({ disiapkan: true, printer: '', umpan: 4 }, 58);
  const before = jobs().length;
  const seen = await inPage(
    `let dialog = 0;
     window.print = () => { dialog += 1; };
     pil.cetakStruk(args[0], args[1]);
     await new Promise((r) => setTimeout(r, 300));
     return { dialog, toast: document.querySelector('.toast')?.textContent.trim(),
              sheet: document.querySelector('#print-area pre.struk')?.textContent };`,
    [sale, context],
  );
  assert.equal(seen.dialog, 1);
  assert.equal(seen.toast, 'Printer struk belum dipilih. Buka menu profil \u203a Perangkat PC ini.');
  assert.equal(seen.sheet, barisStruk(sale, context, 32).join('\n'));
  assert.equal(jobs().length, before);
});

test('store-server requests go through the shell to the built-in address with the client header', async () => {
  requests.length = 0;
  const answer = await inPage(`await pil.ujiKoneksi(); return { status: pil.statusServer.status, origin: pil.asalServer() };`);
  assert.deepEqual(answer, { status: 'ok', origin: `http://127.0.0.1:${STORE_PORT}` });
  const health = requests.find((r) => r.url === '/api/v1/health');
  assert.ok(health, JSON.stringify(requests));
  assert.equal(health.headers['x-client'], 'windows/0.7.7');
});
