// The window's web process can end under the program (the out-of-memory
// killer, a fault in the web engine): the page comes back by itself in a new
// web process and boots as at start-up, while the gone page's requests stay
// cancelled; a page that keeps dying is loaded again after growing pauses,
// and the window still closes with status 0. Every case is a program start
// of its own, through a wrapper that writes down its exit status. WebKit's
// WebDriver ends a session whose page has crashed, so the page that comes
// back is looked at through a session that attaches to the running program.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readdirSync, readFileSync } from 'node:fs';
import {
  startDisplay,
  WebDriver,
  waitFor,
  programPid,
  invokeFromPage,
  withBridgeFetch,
  statusWrapper,
  programEnd,
  startWrapped,
  closeWrapped,
  automationTarget,
} from './harness.mjs';

// The built-in store-server address of a default build.
const STORE_PORT = 8080;

let display;
let driver;
let wrapper;
let store;
/** Every request the store-server double took, with the time it came. */
const storeRequests = [];
const servers = [];
const attached = [];

before(async () => {
  store = createServer((req, res) => {
    storeRequests.push({ url: req.url, client: req.headers['x-client'], at: Date.now() });
    res.writeHead(200, { 'content-type': 'application/json' }).end('{"ok":true}');
  });
  await new Promise((ok, fail) => {
    store.once('error', (e) => fail(new Error(`the store-server double needs 127.0.0.1:${STORE_PORT}: ${e.message}`)));
    store.listen(STORE_PORT, '127.0.0.1', ok);
  });
  display = await startDisplay();
  wrapper = statusWrapper(display);
  driver = new WebDriver(display, wrapper.path);
  await driver.start();
});

after(async () => {
  const pid = display && programPid(display);
  if (pid) process.kill(Number(pid), 'SIGKILL');
  for (const d of attached) d.proc?.kill();
  await driver?.stop();
  await display?.stop();
  store?.close();
  for (const server of servers) {
    server.closeAllConnections();
    server.close();
  }
});

/** A loopback server that never answers; `held` are its open connections, `connections` counts all it took. */
async function silentServer() {
  const server = createServer(() => {});
  server.held = new Set();
  server.connections = 0;
  server.on('connection', (socket) => {
    server.connections++;
    server.held.add(socket);
    socket.on('close', () => server.held.delete(socket));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  server.origin = `http://127.0.0.1:${server.address().port}`;
  servers.push(server);
  return server;
}

/**
 * Starts the program through a new session, once its cashier page has
 * booted (its health request has come); gives its process id.
 */
async function startProgram() {
  const since = Date.now();
  const pid = await startWrapped(driver, wrapper);
  assert.ok(await healthAfter(since, 10000), 'the health request of the cashier page');
  return pid;
}

/** Closes the window; gives the program's exit status, or 'hung'. */
const closeWindow = (pid) => closeWrapped(driver, wrapper, pid);

/** Runs `body` with a program started for it; a program that `body` left running is killed. */
async function withProgram(body) {
  const pid = await startProgram();
  try {
    await body(pid);
  } finally {
    if (wrapper.status() === null) await programEnd(driver, wrapper, pid, 0);
  }
}

/** The program's web processes (WebKit's child processes of that name). */
function webProcesses(pid) {
  const found = [];
  for (const p of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = readFileSync(`/proc/${p}/stat`, 'latin1');
      const comm = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const ppid = stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1];
      if (ppid === String(pid) && comm === 'WebKitWebProces') found.push(Number(p));
    } catch {
      // gone
    }
  }
  return found;
}

/** The program's one web process. */
async function theWebProcess(pid) {
  const found = await waitFor(() => webProcesses(pid).length > 0 && webProcesses(pid), 5000, 'a web process');
  assert.equal(found.length, 1, `web processes: ${found}`);
  return found[0];
}

/**
 * Kills the web process `gone` and waits at most `ms` for the next one;
 * gives it (or undefined) and how long it took to start.
 */
async function killWebProcess(pid, gone, ms) {
  const killedAt = Date.now();
  process.kill(gone, 'SIGKILL');
  let next;
  while (next === undefined && Date.now() - killedAt <= ms) {
    next = webProcesses(pid).find((p) => p !== gone);
    if (next === undefined) await new Promise((r) => setTimeout(r, 20));
  }
  return { next, after: Date.now() - killedAt, killedAt };
}

/** The health request the cashier page sends as it boots, once one came after `since`. */
const healthAfter = (since, ms) =>
  waitFor(
    () => storeRequests.find((r) => r.at >= since && r.url === '/api/v1/health'),
    ms,
    'the health request of the page that came back',
  ).catch(() => null);

/**
 * A session on the running program, to look at the page that came back;
 * the WebDriver of the one before, whose page crashed, is let go.
 */
async function attach(pid) {
  for (const d of attached.splice(0)) d.proc.kill();
  const d = new WebDriver(display, undefined, undefined, automationTarget(pid));
  attached.push(d);
  await d.start();
  await d.open();
  return d;
}

/** What the page that came back shows and answers, or what went wrong. */
async function pageBack(pid, title) {
  try {
    const d = await attach(pid);
    await waitFor(async () => (await d.title()) === title, 10000, `the page "${title}"`);
    return { url: await d.currentUrl(), version: await invokeFromPage(d, 'plugin:app|version', {}) };
  } catch (e) {
    return { error: e.message };
  }
}

test('a web process killed with 12 bridge requests in flight: its connections close, a new web process shows the cashier page within 5 s, and the page boots through the bridge again', () =>
  withProgram(async (pid) => {
    const gone = await theWebProcess(pid);
    // Six requests hold the host's six connections, six wait for one.
    const host = await silentServer();
    const started = await withBridgeFetch(
      driver,
      `for (let i = 0; i < 12; i++) fetch(args[0] + '/api/v1/diam/' + i).catch(() => {});
       return 12;`,
      [host.origin],
    );
    assert.equal(started, 12);
    await waitFor(() => host.held.size === 6, 10000, 'six held connections');

    const killed = await killWebProcess(pid, gone, 5000);
    const closed = await waitFor(() => host.held.size === 0, 1000, '').then(() => true, () => false);
    const health = await healthAfter(killed.killedAt, 5000 - (Date.now() - killed.killedAt));
    const back = await pageBack(pid, 'Kasir');
    // None of the six that waited may go out from the page that came back.
    await new Promise((r) => setTimeout(r, 500));
    assert.deepEqual(
      {
        'a new web process within 5 s': killed.next !== undefined && killed.after <= 5000,
        "the gone page's connections closed within 1 s": closed,
        'its health request within 5 s, through the bridge': health && health.client,
        'the page': back,
        'connections to the host in all': host.connections,
      },
      {
        'a new web process within 5 s': true,
        "the gone page's connections closed within 1 s": true,
        'its health request within 5 s, through the bridge': 'windows/0.7.7',
        'the page': { url: 'lintara://localhost/index.html', version: { ok: true, value: '0.7.7' } },
        'connections to the host in all': 6,
      },
    );
    assert.equal(await closeWindow(pid), 0);
  }));

test('the owner pages come back as the owner pages', () =>
  withProgram(async (pid) => {
    await driver.navigate('lintara://localhost/admin.html');
    assert.equal(await driver.title(), 'Master & Laporan');
    const killed = await killWebProcess(pid, await theWebProcess(pid), 5000);
    assert.ok(killed.next, 'a new web process within 5 s');
    assert.deepEqual(await pageBack(pid, 'Master & Laporan'), {
      url: 'lintara://localhost/admin.html',
      version: { ok: true, value: '0.7.7' },
    });
    assert.equal(await closeWindow(pid), 0);
  }));

test('a page that keeps dying comes back each time after a longer pause, and the window closed while a reload waits ends the program with status 0', () =>
  withProgram(async (pid) => {
    let gone = await theWebProcess(pid);
    // Every web process the program starts, sampled throughout.
    const started = new Set([gone]);
    const sampler = setInterval(() => webProcesses(pid).forEach((p) => started.add(p)), 20);
    const rounds = [];
    try {
      for (let kill = 1; kill <= 5; kill++) {
        const killed = await killWebProcess(pid, gone, 20000);
        const health = await healthAfter(killed.killedAt, 10000);
        const back = await pageBack(pid, 'Kasir');
        rounds.push({ kill, after: killed.after, health: health?.client, back });
        gone = killed.next;
        if (!gone) break;
      }
    } finally {
      clearInterval(sampler);
    }
    const afters = rounds.map((r) => r.after);
    assert.deepEqual(
      {
        rounds: rounds.map(({ after: _after, ...rest }) => rest),
        'web processes started after the first': started.size - 1,
      },
      {
        rounds: [1, 2, 3, 4, 5].map((kill) => ({
          kill,
          health: 'windows/0.7.7',
          back: { url: 'lintara://localhost/index.html', version: { ok: true, value: '0.7.7' } },
        })),
        'web processes started after the first': 5,
      },
      `new web processes after ${afters} ms`,
    );
    // Spaced out: each wait longer than the one before, and seconds by the fifth.
    assert.ok(
      afters.every((ms, i) => i === 0 || ms > afters[i - 1]) && afters[4] >= 4000 && afters[0] <= 5000,
      `new web processes after ${afters} ms`,
    );

    // A sixth death in a row waits longer still; the close comes meanwhile.
    const killedAt = Date.now();
    process.kill(gone, 'SIGKILL');
    await new Promise((r) => setTimeout(r, 1000));
    const status = await closeWindow(pid);
    const healthSince = storeRequests.filter((r) => r.at >= killedAt && r.url === '/api/v1/health');
    assert.deepEqual(
      { status, 'health requests since the sixth death': healthSince.length },
      { status: 0, 'health requests since the sixth death': 0 },
    );
  }));
