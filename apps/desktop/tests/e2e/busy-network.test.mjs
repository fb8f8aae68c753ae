// Network work never holds up the rest: with hundreds of update checks and
// bridge requests waiting on a server that accepts and never answers, a
// print, a version call and a request to another server answer at once,
// the program's threads stay few, and everything settles once the silent
// server goes away.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer as createTcpServer } from 'node:net';
import { createServer } from 'node:http';
import { readFileSync, readdirSync } from 'node:fs';
import { cpus } from 'node:os';
import {
  startDisplay,
  openProgram,
  startCups,
  waitFor,
  invokeFromPage,
  programPid,
  withBridgeFetch,
} from './harness.mjs';

const WAITING = 600;

let display;
let driver;
let cups;
let silent;
let answering;
const held = new Set();

before(async () => {
  // Takes every connection and never says a word.
  silent = createTcpServer((socket) => {
    held.add(socket);
    socket.on('error', () => {});
    socket.on('close', () => held.delete(socket));
  });
  await new Promise((r) => silent.listen(0, '127.0.0.1', r));
  answering = createServer((req, res) => res.writeHead(200, { 'content-type': 'text/plain' }).end('ada'));
  await new Promise((r) => answering.listen(0, '127.0.0.1', r));
  display = await startDisplay();
  cups = await startCups(display, ['kasir']);
  driver = await openProgram(display);
});

after(async () => {
  await driver?.stop();
  await cups?.stop();
  await display?.stop();
  silent?.close();
  for (const socket of held) socket.destroy();
  answering?.close();
});

/** The UI process's threads by name. */
function threads(pid) {
  const names = new Map();
  for (const tid of readdirSync(`/proc/${pid}/task`)) {
    try {
      const name = readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').trim();
      names.set(name, (names.get(name) ?? 0) + 1);
    } catch {
      // ended meanwhile
    }
  }
  return names;
}
const total = (names) => [...names.values()].reduce((a, b) => a + b, 0);

test('waiting network work holds up no print, version call or other request, and adds no threads', async () => {
  const pid = await waitFor(() => programPid(display), 5000, "the program's process");
  const silentOrigin = `http://127.0.0.1:${silent.address().port}`;
  const before = threads(pid);

  // Every request waits; the page counts what has settled.
  const started = await withBridgeFetch(
    driver,
    `const [origin, n] = args;
     const state = (window.__sibuk = { checks: 0, fetches: 0, errors: [] });
     for (let i = 0; i < n; i++) {
       window.__LINTARA__.invoke('cek_pembaruan', { server: origin + '/' }).then(
         () => state.errors.push('a check answered'),
         () => state.checks++);
       fetch(origin + '/api/v1/diam/' + i).then(
         () => state.errors.push('a request answered'),
         (e) => { state.fetches++; if (!(e instanceof TypeError)) state.errors.push(String(e)); });
     }
     return n;`,
    [silentOrigin, WAITING],
  );
  assert.equal(started, WAITING);
  // Six connections to the one host, as in the web view; the rest wait.
  await waitFor(() => held.size === 6, 10000, 'the silent server to hold six connections');

  const receipt = [0x1b, 0x40, ...Buffer.from('TOKO MAJU\nTotal Rp25.000\n'), 0x1d, 0x56, 0x00];
  let t0 = Date.now();
  const printed = await invokeFromPage(driver, 'cetak_raw', { printer: 'kasir', data: receipt });
  const printMs = Date.now() - t0;
  assert.deepEqual(printed, { ok: true, value: null });
  assert.ok(printMs < 1000, `the print answered after ${printMs} ms`);
  const [job] = await waitFor(() => (cups.jobs('kasir').length ? cups.jobs('kasir') : null), 10000, 'the receipt');
  assert.deepEqual([...readFileSync(job)], receipt);

  const version = await driver.executeAsync(`const done = arguments[0];
    const t0 = performance.now();
    window.__LINTARA__.invoke('plugin:app|version', {}).then((v) => done({ v, ms: performance.now() - t0 }));`);
  assert.equal(version.v, '0.7.7');
  assert.ok(version.ms < 100, `the version answered after ${version.ms} ms`);

  const other = await withBridgeFetch(
    driver,
    `const t0 = performance.now();
     const res = await fetch(args[0]);
     return { text: await res.text(), ms: performance.now() - t0 };`,
    [`http://127.0.0.1:${answering.address().port}/api/v1/health`],
  );
  assert.equal(other.text, 'ada');
  assert.ok(other.ms < 1000, `the request to the other server took ${other.ms} ms`);

  // The runtime's threads: its workers (one per core, at least two), the
  // network loop and the one print's thread; nothing else grows.
  const during = threads(pid);
  const workers = Math.max(2, cpus().length);
  assert.ok((during.get('async-worker') ?? 0) <= workers, JSON.stringify([...during]));
  assert.equal(during.get('http-loop'), 1);
  assert.ok((during.get('async-blocking') ?? 0) <= 1, JSON.stringify([...during]));
  const runtime = (names) => ['async-worker', 'http-loop', 'async-blocking'].reduce((n, k) => n + (names.get(k) ?? 0), 0);
  const others = total(during) - runtime(during) - (total(before) - runtime(before));
  assert.ok(others <= 4, `${others} threads more besides the runtime's: ${JSON.stringify([...during])}`);

  const pending = await driver.execute('return window.__sibuk');
  assert.deepEqual(pending, { checks: 0, fetches: 0, errors: [] });

  // The silent server goes away: every check and request fails and answers.
  silent.close();
  for (const socket of held) socket.destroy();
  const settled = await waitFor(
    async () => {
      const s = await driver.execute('return window.__sibuk');
      return s.checks === WAITING && s.fetches === WAITING ? s : null;
    },
    30000,
    'every check and request to settle',
  );
  assert.deepEqual(settled.errors, []);
});
