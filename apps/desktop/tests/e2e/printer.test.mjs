// Printing from a page of the real program to a private CUPS server: the
// printer list, a raw job that reaches the device byte for byte, and no job
// at all from a page that is not the program's own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { createServer } from 'node:http';
import { mkdirSync, readdirSync, readFileSync, existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { startDisplay, WebDriver, waitFor, invokeFromPage } from './harness.mjs';

const run = promisify(execFile);
const CUPSD = resolve(new URL('../../src/printer/testing/cupsd-privat.sh', import.meta.url).pathname);

let display;
let driver;
let cups;
let server;

const jobs = (queue) => {
  const dir = join(cups, 'capture', queue);
  return existsSync(dir) ? readdirSync(dir).filter((f) => /^\d+$/.test(f)).sort((a, b) => a - b) : [];
};

before(async () => {
  display = await startDisplay();
  cups = join(display.dir, 'cups');
  mkdirSync(cups);
  const { stdout } = await run('sh', [CUPSD, 'start', cups]);
  display.env.CUPS_SERVER = /CUPS_SERVER=(.*)/.exec(stdout)[1].trim();
  await run('sh', [CUPSD, 'add-queue', cups, 'struk-58']);
  await run('sh', [CUPSD, 'add-queue', cups, 'struk-80']);
  await run('sh', [CUPSD, 'set-default', cups, 'struk-80']);
  delete display.env.PRINTER;
  delete display.env.LPDEST;
  server = createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'text/html' });
    res.end('<!doctype html><title>remote</title>');
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  driver = new WebDriver(display);
  await driver.start();
  await driver.open();
  await waitFor(async () => (await driver.title()) === 'Kasir', 15000, 'the cashier page');
});

after(async () => {
  await driver?.stop();
  if (cups) await run('sh', [CUPSD, 'stop', cups]).catch(() => {});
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
  const [job] = await waitFor(() => (jobs('struk-58').length ? jobs('struk-58') : null), 10000, 'the job file');
  assert.deepEqual([...readFileSync(join(cups, 'capture', 'struk-58', job))], data);
  assert.equal(readFileSync(join(cups, 'capture', 'struk-58', `${job}.title`), 'utf8'), 'Struk kasir');
});

test('an unknown printer gives the open failure with the status number', async () => {
  const answer = await invokeFromPage(driver, 'cetak_raw', { printer: 'tidak-ada', data: [65] });
  assert.deepEqual(answer, {
    ok: false,
    error: 'Printer "tidak-ada" tidak bisa dibuka (kode 1030)',
    type: 'string',
  });
});

test('a remote page that sends prints and then navigates gets none of them through', async () => {
  const before = jobs('struk-80').length;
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
  assert.equal(jobs('struk-80').length, before);
});
