// Printing from a page of the real program to a private CUPS server: the
// printer list, also while the server hangs, a raw job that reaches the
// device byte for byte, and no job at all from a page that is not the
// program's own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { startDisplay, openProgram, startCups, waitFor, invokeFromPage } from './harness.mjs';

let display;
let driver;
let cups;
let server;

before(async () => {
  display = await startDisplay();
  cups = await startCups(display, ['struk-58', 'struk-80'], 'struk-80');
  server = createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end('<!doctype html><title>remote</title>');
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  driver = await openProgram(display);
});

after(async () => {
  await driver?.stop();
  await cups?.stop();
  await display?.stop();
  server?.close();
});

test('daftar_printer lists the queues with the default one', async () => {
  const answer = await invokeFromPage(driver, 'daftar_printer', {});
  assert.deepEqual(answer, { ok: true, value: { printers: ['struk-58', 'struk-80'], bawaan: 'struk-80' } });
  const keys = await driver.executeAsync(`const done = arguments[0];
    window.__LINTARA__.invoke('daftar_printer', {}).then((v) => done(Object.keys(v)));`);
  assert.deepEqual(keys, ['printers', 'bawaan']);
});

test('cetak_raw puts every byte value into the queue as one job titled "Struk kasir"', async () => {
  const data = Array.from({ length: 256 }, (_, i) => i);
  const answer = await invokeFromPage(driver, 'cetak_raw', { printer: 'struk-58', data });
  assert.deepEqual(answer, { ok: true, value: null });
  const [job] = await waitFor(() => (cups.jobs('struk-58').length ? cups.jobs('struk-58') : null), 10000, 'the job file');
  assert.deepEqual([...readFileSync(job)], data);
  assert.equal(readFileSync(`${job}.title`, 'utf8'), 'Struk kasir');
});

test('an unknown printer gives the open failure with the status number', async () => {
  const answer = await invokeFromPage(driver, 'cetak_raw', { printer: 'tidak-ada', data: [65] });
  assert.deepEqual(answer, {
    ok: false,
    error: 'Printer "tidak-ada" tidak bisa dibuka (kode 1030)',
    type: 'string',
  });
});

test('a paused print service leaves the window answering, and daftar_printer gives the empty list', async () => {
  await cups.signal('STOP');
  try {
    const started = Date.now();
    // The command runs on the UI thread: WebDriver's next answers wait for it.
    await driver.execute(`window.__daftar = undefined;
      window.__LINTARA__.invoke('daftar_printer', {}).then(
        (value) => { window.__daftar = { ok: true, value }; },
        (error) => { window.__daftar = { ok: false, error }; });`);
    assert.equal(await driver.title(), 'Kasir');
    const waited = Date.now() - started;
    assert.ok(waited < 10000, `the window answered after ${waited} ms`);
    const answer = await waitFor(() => driver.execute('return window.__daftar'), 10000, 'the answer of daftar_printer');
    assert.deepEqual(answer, { ok: true, value: { printers: [], bawaan: null } });
  } finally {
    await cups.signal('CONT');
  }
  const listed = await invokeFromPage(driver, 'daftar_printer', {});
  assert.deepEqual(listed, { ok: true, value: { printers: ['struk-58', 'struk-80'], bawaan: 'struk-80' } });
});

// The bridge carries long byte arrays packed beside the call (from 512
// elements on) and shorter or mixed ones as JSON: the queue gets the same
// bytes and a bad array the same refusal either way.
test('prints below, at and far above the packing threshold reach the queue byte for byte', async () => {
  for (const size of [511, 512, 64 * 1024, 1024 * 1024]) {
    const before = cups.jobs('struk-58').length;
    const answer = await driver.executeAsync(`const [size, done] = arguments;
      const data = Array.from({ length: size }, (_, i) => (i * 37 + 11) % 256);
      window.__LINTARA__.invoke('cetak_raw', { printer: 'struk-58', data }).then(
        (value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`, [size]);
    assert.deepEqual(answer, { ok: true, value: null }, `${size} bytes`);
    const jobs = await waitFor(() => (cups.jobs('struk-58').length > before ? cups.jobs('struk-58') : null), 10000, `the job of ${size} bytes`);
    const got = readFileSync(jobs[before]);
    const want = Buffer.from(Array.from({ length: size }, (_, i) => (i * 37 + 11) % 256));
    assert.equal(got.length, size);
    assert.ok(got.equals(want), `${size} bytes arrive unchanged`);
  }
});

test('a bad value in a long or short array is refused with the same text, and nothing is printed', async () => {
  const before = cups.jobs('struk-58').length;
  const lead = 'invalid args `data` for command `cetak_raw`: ';
  const cases = [
    [256, (i) => `invalid value: integer \`256\` at index ${i}, expected u8`],
    [1.5, (i) => `invalid type: floating point \`1.5\` at index ${i}, expected u8`],
    [-1, (i) => `invalid value: integer \`-1\` at index ${i}, expected u8`],
    ['1', (i) => `invalid type: string at index ${i}, expected u8`],
  ];
  for (const size of [3, 511, 512, 4096]) {
    for (const [bad, reason] of cases) {
      const answer = await driver.executeAsync(`const [size, bad, done] = arguments;
        const data = Array.from({ length: size }, (_, i) => i % 256);
        data[size - 1] = bad;
        window.__LINTARA__.invoke('cetak_raw', { printer: 'struk-58', data }).then(
          (value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`, [size, bad]);
      assert.deepEqual(answer, { ok: false, error: lead + reason(size - 1) }, `${JSON.stringify(bad)} in ${size}`);
    }
  }
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(cups.jobs('struk-58').length, before);
});

test('a remote page that sends prints and then navigates gets none of them through', async () => {
  const before = cups.jobs('struk-80').length;
  await driver.navigate(`http://127.0.0.1:${server.address().port}/`);
  await waitFor(async () => (await driver.title()) === 'remote', 10000, 'the remote page');
  const answers = await driver.executeAsync(`const done = arguments[0];
    const calls = [];
    for (let i = 0; i < 20; i++) {
      calls.push(window.__LINTARA__.invoke('cetak_raw', { printer: 'struk-80', data: [66] }).then(() => 'ok', (e) => e));
    }
    try { location.href = 'lintara://localhost/index.html'; } catch (e) {}
    Promise.all(calls).then(done);
    setTimeout(() => done('no answer'), 3000);`).catch(() => 'navigated');
  if (Array.isArray(answers)) {
    assert.ok(answers.every((a) => a === 'Command cetak_raw not allowed by ACL'), JSON.stringify(answers));
  }
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal(cups.jobs('struk-80').length, before);
});
