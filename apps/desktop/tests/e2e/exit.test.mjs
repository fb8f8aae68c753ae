// Closing the window ends the program with status 0 whatever its network
// loop is doing: with bridge requests and update checks failing their TLS
// handshakes and starting again, the program still ends cleanly with its
// cookie jar whole, and a receipt sent just before the close reaches the
// queue whole. The end of the desktop session (SIGTERM, SIGHUP, SIGINT, the
// X server going away) ends it the same way. Every case is a program start
// of its own; its status comes from a wrapper script that WebKitWebDriver
// starts in place of the program, and the window is closed through the
// window manager, before and apart from the session's own teardown.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { createServer as createTlsServer } from 'node:tls';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  startDisplay,
  startCups,
  WebDriver,
  waitFor,
  programPid,
  invokeFromPage,
  withBridgeFetch,
  statusWrapper,
  programEnd,
  startWrapped,
  closeWrapped,
} from './harness.mjs';

const RUNS = 8;
const REQUESTS = 100;
const CHECKS = 50;

let display;
let cups;
let driver;
let tls;
let tlsOrigin;
let plain;
let plainOrigin;
let tlsConnections = 0;
let wrapper;

before(async () => {
  display = await startDisplay();
  // A throw-away self-signed certificate: every handshake fails the
  // program's certificate check.
  const key = join(display.dir, 'tls.key');
  const cert = join(display.dir, 'tls.crt');
  execFileSync('openssl', [
    'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
    '-keyout', key, '-out', cert, '-days', '1', '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1',
  ], { stdio: 'ignore' });
  tls = createTlsServer({ key: readFileSync(key), cert: readFileSync(cert) }, (socket) => socket.destroy());
  tls.on('connection', () => tlsConnections++);
  tls.on('tlsClientError', () => {});
  await new Promise((r) => tls.listen(0, '127.0.0.1', r));
  tlsOrigin = `https://127.0.0.1:${tls.address().port}`;

  // The plain server sets the cookie that the jar has to keep.
  plain = createServer((req, res) => {
    const m = /^\/masuk\/(\w+)$/.exec(req.url);
    if (!m) return res.writeHead(404).end();
    res.writeHead(200, { 'content-type': 'text/plain', 'set-cookie': `sesi=${m[1]}; Path=/; Max-Age=86400` });
    res.end('masuk');
  });
  await new Promise((r) => plain.listen(0, '127.0.0.1', r));
  plainOrigin = `http://127.0.0.1:${plain.address().port}`;

  cups = await startCups(display, ['kasir']);
  // The session's binary runs the program and writes down how it ended.
  wrapper = statusWrapper(display);
  driver = new WebDriver(display, wrapper.path);
  await driver.start();
});

after(async () => {
  const pid = display && programPid(display);
  if (pid) process.kill(Number(pid), 'SIGKILL');
  await driver?.stop();
  await cups?.stop();
  await display?.stop();
  tls?.close();
  plain?.close();
});

/** Starts the program through a new session, on its cashier page; gives its process id. */
const startProgram = () => startWrapped(driver, wrapper);

/** Closes the window; gives the program's exit status, or 'hung' after `ms`. */
const closeWindow = (pid, ms) => closeWrapped(driver, wrapper, pid, ms);

const jarPath = () => join(display.env.XDG_DATA_HOME, 'id.pos-nuvaro.kasir', 'cookies.txt');

/** What is wrong with the jar file as the next start would read it, or '' when nothing is. */
function jarFault(value) {
  if (!existsSync(jarPath())) return 'no cookies.txt';
  const text = readFileSync(jarPath(), 'utf8');
  if (!text.startsWith('# Netscape HTTP Cookie File\n')) return `no heading: ${JSON.stringify(text.slice(0, 80))}`;
  if (!text.endsWith('\n')) return `cut off: ${JSON.stringify(text.slice(-80))}`;
  const entries = text.split('\n').filter((l) => l && !l.startsWith('#'));
  const bad = entries.find((l) => l.split('\t').length !== 7);
  if (bad) return `a broken line: ${JSON.stringify(bad)}`;
  const kept = entries.some((l) => {
    const f = l.split('\t');
    return f[0] === '127.0.0.1' && f[5] === 'sesi' && f[6] === value;
  });
  return kept ? '' : `no sesi=${value} in ${JSON.stringify(text)}`;
}

test(`closing the window while HTTPS transfers fail and start again ends with status 0 and a whole cookie jar, ${RUNS} times out of ${RUNS}`, async () => {
  const outcomes = [];
  for (let run = 1; run <= RUNS; run++) {
    const pid = await startProgram();
    const value = `giliran${run}`;
    const login = await withBridgeFetch(
      driver,
      `const res = await fetch(args[0], { credentials: 'include' });
       return { status: res.status, text: await res.text() };`,
      [`${plainOrigin}/masuk/${value}`],
    );
    assert.deepEqual(login, { status: 200, text: 'masuk' }, `run ${run}`);

    // Every request and check that fails starts again, for at most 60 s
    // and 100,000 tries in all.
    await withBridgeFetch(
      driver,
      `const [origin, requests, checks] = args;
       const state = (window.__muat = { fetches: 0, checks: 0, odd: [] });
       const end = Date.now() + 60000;
       const more = () => Date.now() < end && state.fetches + state.checks < 100000;
       const request = (i) => fetch(origin + '/api/v1/produk/' + i).then(
         () => state.odd.push('a request answered'),
         (e) => { state.fetches++; if (!(e instanceof TypeError)) state.odd.push(String(e)); if (more()) request(i); });
       const check = () => window.__LINTARA__.invoke('cek_pembaruan', { server: origin + '/' }).then(
         () => state.odd.push('a check answered'),
         () => { state.checks++; if (more()) check(); });
       for (let i = 0; i < requests; i++) request(i);
       for (let i = 0; i < checks; i++) check();
       return true;`,
      [tlsOrigin, REQUESTS, CHECKS],
    );
    // The close comes while handshakes go on, once both kinds have failed
    // and started again.
    const busy = await waitFor(
      async () => {
        const s = await driver.execute('return window.__muat');
        return s.fetches >= 10 && s.checks >= 10 ? s : null;
      },
      20000,
      'requests and checks to fail and start again',
    );
    assert.deepEqual(busy.odd, [], `run ${run}`);
    const status = await closeWindow(pid);
    outcomes.push({ run, status, jar: jarFault(value) });
  }
  assert.ok(tlsConnections >= RUNS * 20, `the TLS server took ${tlsConnections} connections`);
  const stderr = wrapper.stderr();
  assert.deepEqual(
    outcomes.filter((o) => o.status !== 0 || o.jar !== ''),
    [],
    `program's standard error:\n${stderr.slice(-4000)}`,
  );
});

// The receipt's call reaches the shell before the close does: the page
// hands it on at once, before WebDriver's answer that the test waits for.
// With the print service paused for a second the print is surely still
// under way when the close comes.
const receipt = [0x1b, 0x40, ...Buffer.from('TOKO MAJU\nTeh botol 2 x Rp5.000\nTotal Rp10.000\n'), 0x1d, 0x56, 0x00];
// The long one is made in the page (the same bytes) rather than sent through WebDriver.
const withLogo = Array.from({ length: 1024 * 1024 }, (_, i) => (i * 37 + 11) % 256);

/** The queue and the print service are known to the program, as at a till. */
async function checkPrinterKnown(d) {
  assert.deepEqual(await invokeFromPage(d, 'daftar_printer', {}), {
    ok: true,
    value: { printers: ['kasir'], bawaan: null },
  });
}

/** Asks the page to print `data` (made in the page when `inPage`) and does not wait for the print. */
async function handOver(d, data, inPage) {
  await d.execute(
    `const [given, length] = arguments;
     const data = given ?? Array.from({ length }, (_, i) => (i * 37 + 11) % 256);
     window.__LINTARA__.invoke('cetak_raw', { printer: 'kasir', data }).catch(() => {});
     return true;`,
    inPage ? [null, data.length] : [data, 0],
  );
}

/** Checks that the queue holds one job more than `before`, with exactly `data`. */
async function checkPrinted(before, data, status) {
  const jobs = await waitFor(
    () => (cups.jobs('kasir').length > before ? cups.jobs('kasir') : null),
    10000,
    'the receipt in the queue',
  ).catch(() => cups.jobs('kasir'));
  assert.equal(jobs.length, before + 1, `one job more in the queue (the program ended with ${status})`);
  assert.ok(readFileSync(jobs[before]).equals(Buffer.from(data)), `${data.length} bytes arrive unchanged`);
}

for (const [name, data, inPage, pauseMs] of [
  ['a receipt', receipt, false, 0],
  ['a receipt to a print service that answers a second late', receipt, false, 1000],
  ['a 1 MiB receipt (a raster logo)', withLogo, true, 0],
]) {
  test(`${name}, sent just before the close, reaches the queue byte for byte, and the program ends with status 0`, async () => {
    const pid = await startProgram();
    await checkPrinterKnown(driver);
    const before = cups.jobs('kasir').length;
    let status;
    if (pauseMs) await cups.signal('STOP');
    try {
      await handOver(driver, data, inPage);
      const resume = pauseMs && new Promise((r) => setTimeout(r, pauseMs)).then(() => cups.signal('CONT'));
      status = await closeWindow(pid);
      await resume;
    } finally {
      if (pauseMs) await cups.signal('CONT');
    }
    await checkPrinted(before, data, status);
    assert.equal(status, 0);
  });
}

/**
 * The program on a display of its own, which shares the test display's
 * home, runtime directory and print service, so that its X server can end
 * alone; gives what `end` needs.
 */
async function startOnOwnDisplay() {
  const own = await startDisplay();
  const on = { env: { ...display.env, DISPLAY: own.env.DISPLAY }, dir: own.dir };
  const d = new WebDriver(on, wrapper.path);
  await d.start();
  const pid = await startWrapped(d, wrapper);
  return {
    pid,
    driver: d,
    end: () => own.endServer(),
    async stop() {
      const left = programPid(on);
      if (left) process.kill(Number(left), 'SIGKILL');
      await d.stop();
      await own.stop();
    },
  };
}

/** The program on the test's display. */
async function startOnDisplay() {
  const pid = await startProgram();
  return { pid, driver, stop: async () => {} };
}

// The end of a desktop session: a log-out or a shutdown sends SIGTERM (or
// SIGHUP), a terminal SIGINT, and the X server goes.
for (const [name, start, end] of [
  ['SIGTERM', startOnDisplay, (run) => process.kill(Number(run.pid), 'SIGTERM')],
  ['SIGHUP', startOnDisplay, (run) => process.kill(Number(run.pid), 'SIGHUP')],
  ['SIGINT', startOnDisplay, (run) => process.kill(Number(run.pid), 'SIGINT')],
  ['the end of the X server', startOnOwnDisplay, (run) => run.end()],
]) {
  test(`${name} right after a 1 MiB receipt was handed over: the receipt reaches the queue byte for byte, the program ends with status 0 within 35 s and a whole cookie jar, and the next start becomes the running instance`, async () => {
    const run = await start();
    const value = `akhir${Date.now()}`;
    let status;
    let before;
    try {
      const login = await withBridgeFetch(
        run.driver,
        `const res = await fetch(args[0], { credentials: 'include' });
         return res.status;`,
        [`${plainOrigin}/masuk/${value}`],
      );
      assert.equal(login, 200);
      await checkPrinterKnown(run.driver);
      before = cups.jobs('kasir').length;
      await handOver(run.driver, withLogo, true);
      await end(run);
      status = await programEnd(run.driver, wrapper, run.pid, 35000);
    } finally {
      await run.stop();
    }
    await checkPrinted(before, withLogo, status);
    assert.deepEqual({ status, jar: jarFault(value) }, { status: 0, jar: '' }, wrapper.stderr().slice(-4000));
    // The running-instance mark has gone with it: the next start opens its window.
    assert.equal(await closeWindow(await startProgram()), 0);
  });
}

test('signals that come while the exit waits for a print change nothing: the receipt reaches the queue and the status is 0', async () => {
  const pid = await startProgram();
  await checkPrinterKnown(driver);
  const before = cups.jobs('kasir').length;
  let status;
  let ending;
  await cups.signal('STOP');
  try {
    await handOver(driver, receipt, false);
    process.kill(Number(pid), 'SIGTERM');
    await new Promise((r) => setTimeout(r, 300));
    ending = wrapper.status() === null && programPid(display) === pid;
    if (ending) for (const name of ['SIGTERM', 'SIGINT', 'SIGHUP']) process.kill(Number(pid), name);
    await new Promise((r) => setTimeout(r, 700));
    await cups.signal('CONT');
    status = await programEnd(driver, wrapper, pid, 35000);
  } finally {
    await cups.signal('CONT');
  }
  await checkPrinted(before, receipt, status);
  assert.deepEqual({ ending, status }, { ending: true, status: 0 });
});

// More receipts than the blocking pool has threads (32), queued for a print
// service that hangs: each print gives up 30 s after it was asked for,
// whether it was under way or still waiting for a thread, so the program
// ends within about 31 s of the close however many are queued. A service
// that answers again within that time still gets every receipt, the one
// sent last as well.
const lastReceipt = [0x1b, 0x40, ...Buffer.from('TOKO MAJU\nStruk terakhir sebelum tutup\n'), 0x1d, 0x56, 0x00];

for (const [name, count, answersAfterMs] of [
  ['40 receipts queued for a print service that hangs', 40, null],
  ['100 receipts queued for a print service that hangs', 100, null],
  ['100 receipts and one more queued for a print service that answers again 2 s after the close', 100, 2000],
]) {
  test(`closing the window with ${name} ends within 35 s with status 0`, async () => {
    const pid = await startProgram();
    assert.deepEqual(await invokeFromPage(driver, 'daftar_printer', {}), {
      ok: true,
      value: { printers: ['kasir'], bawaan: null },
    });
    const before = cups.jobs('kasir').length;
    const last = answersAfterMs === null ? null : lastReceipt;
    let status;
    let closedAt;
    await cups.signal('STOP');
    try {
      await driver.execute(
        `const [data, count, last] = arguments;
         const print = (bytes) => window.__LINTARA__.invoke('cetak_raw', { printer: 'kasir', data: bytes }).catch(() => {});
         for (let i = 0; i < count; i++) print(data);
         if (last) print(last);
         return true;`,
        [receipt, count, last],
      );
      closedAt = Date.now();
      const resume =
        answersAfterMs !== null && new Promise((r) => setTimeout(r, answersAfterMs)).then(() => cups.signal('CONT'));
      status = await closeWindow(pid, 40000);
      await resume;
    } finally {
      await cups.signal('CONT');
    }
    const seconds = (wrapper.endedAt() - closedAt) / 1000;
    assert.equal(status, 0);
    assert.ok(seconds <= 35, `the program ended ${seconds.toFixed(1)} s after the close`);
    if (last) {
      const all = before + count + 1;
      const jobs = await waitFor(
        () => (cups.jobs('kasir').length >= all ? cups.jobs('kasir') : null),
        30000,
        'every receipt in the queue',
      ).catch(() => cups.jobs('kasir'));
      assert.equal(jobs.length, all, 'every receipt reaches the queue');
      const sent = jobs.slice(before).map((file) => readFileSync(file));
      assert.equal(sent.filter((b) => b.equals(Buffer.from(last))).length, 1, 'the last receipt arrives byte for byte');
      assert.equal(sent.filter((b) => b.equals(Buffer.from(receipt))).length, count, 'the others arrive byte for byte');
    }
  });
}
