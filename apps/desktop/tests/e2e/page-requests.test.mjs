// A page's bridge requests end with their page: after a reload or a
// navigation to the other carried page, the requests the gone page left
// waiting let go of their connections and descriptors at once, and the new
// page's requests, to the same servers or others, go out and answer.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readdirSync, readlinkSync } from 'node:fs';
import { startDisplay, openProgram, waitFor, withBridgeFetch, programPid } from './harness.mjs';

let display;
let driver;
let pid;
let answering;
const servers = [];

/**
 * A loopback server that answers /api/v1/health at once (also to the web
 * view's own fetch) and never answers anything else; `held` are the
 * connections that carry an unanswered request, `connections` counts every
 * connection it took.
 */
async function holdingServer() {
  const server = createServer((req, res) => {
    if (req.url === '/api/v1/health') {
      const cors = { 'access-control-allow-origin': req.headers.origin ?? '*' };
      res.writeHead(200, { ...cors, 'content-type': 'application/json' }).end('{"ok":true}');
      return;
    }
    server.held.add(req.socket);
  });
  server.held = new Set();
  server.connections = 0;
  server.on('connection', (socket) => {
    server.connections++;
    socket.on('close', () => server.held.delete(socket));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  server.origin = `http://127.0.0.1:${server.address().port}`;
  servers.push(server);
  return server;
}

before(async () => {
  // Answers after a short while, on a connection that it then closes, so
  // that no idle connection stays in the program's pool.
  answering = createServer((req, res) => {
    setTimeout(() => res.writeHead(200, { 'content-type': 'text/plain', connection: 'close' }).end('ada'), 300);
  });
  await new Promise((r) => answering.listen(0, '127.0.0.1', r));
  display = await startDisplay();
  driver = await openProgram(display);
  pid = await waitFor(() => programPid(display), 5000, "the program's process");
});

after(async () => {
  await driver?.stop();
  await display?.stop();
  answering?.close();
  for (const server of servers) {
    server.closeAllConnections();
    server.close();
  }
});

const answeringUrl = () => `http://127.0.0.1:${answering.address().port}/`;

/**
 * The UI process's open descriptors by what they are, without those that
 * WebKit opens and closes on its own schedule: its shared-memory buffers
 * and the /proc and /sys files of its memory-pressure monitor, which it
 * opens some seconds after the start and keeps.
 */
function descriptors() {
  const kinds = new Map();
  for (const fd of readdirSync(`/proc/${pid}/fd`)) {
    let target;
    try {
      target = readlinkSync(`/proc/${pid}/fd/${fd}`);
    } catch {
      continue;
    }
    if (/^\/memfd:WebKitSharedMemory|^\/proc\/|^\/sys\//.test(target)) continue;
    const kind = target.replace(/:\[\d+\]$/, '');
    kinds.set(kind, (kinds.get(kind) ?? 0) + 1);
  }
  return kinds;
}
const count = (kinds) => [...kinds.values()].reduce((a, b) => a + b, 0);
/** What `now` holds beyond `then`, kind by kind. */
const beyond = (then, now) =>
  Object.fromEntries([...now].filter(([k, n]) => n !== (then.get(k) ?? 0)).map(([k, n]) => [k, n - (then.get(k) ?? 0)]));

/**
 * Runs `body` in the page with `send` the bridge's fetch or, for 'peer',
 * the web view's own.
 */
const inPage = (which, body, args) =>
  withBridgeFetch(
    driver,
    `const [which, ...rest] = args;
     const send = which === 'bridge' ? fetch : window.fetch.bind(window);
     ${body}`,
    [which, ...args],
  );

/** Starts `n` requests to each origin without waiting for them; they settle quietly. */
const startWaiting = (which, origins, n) =>
  inPage(
    which,
    `const [origins, n] = rest;
     let started = 0;
     for (const origin of origins) {
       for (let i = 0; i < n; i++, started++) send(origin + '/api/v1/diam/' + i).catch(() => {});
     }
     return started;`,
    [origins, n],
  );

/** A GET from the page: its status, text and time, or its failure after `ms`. */
const timedFetch = (which, url, ms) =>
  inPage(
    which,
    `const [url, ms] = rest;
     const t0 = performance.now();
     try {
       const res = await send(url, { signal: AbortSignal.timeout(ms) });
       return { status: res.status, text: await res.text(), ms: Math.round(performance.now() - t0) };
     } catch (e) {
       return { error: e.name, ms: Math.round(performance.now() - t0) };
     }`,
    [url, ms],
  );

const heldBy = (hosts) => hosts.reduce((n, s) => n + s.held.size, 0);
const takenBy = (hosts) => hosts.reduce((n, s) => n + s.connections, 0);

/** Whether the servers hold no connection any more within `ms`. */
const letGo = (hosts, ms) =>
  waitFor(() => heldBy(hosts) === 0, ms, 'the held connections to close').then(() => true, () => false);

// The web view's own fetch, the yardstick, goes through the same steps.
for (const which of ['peer', 'bridge']) {
  const fetchName = which === 'bridge' ? "the bridge's fetch" : "the web view's own fetch";
  test(`after a reload the new page reaches the host that the gone page left waiting, and the gone page's connections close (${fetchName})`, async () => {
    const server = await holdingServer();
    assert.equal(await startWaiting(which, [server.origin], 20), 20);
    // Six connections to the host, as in the web view; fourteen requests wait.
    await waitFor(() => server.held.size === 6, 10000, 'six held connections');

    await driver.send('POST', driver.s('/refresh'), {});
    assert.equal(await driver.title(), 'Kasir');
    const health = await timedFetch(which, `${server.origin}/api/v1/health`, 3000);
    await letGo([server], 1000);
    assert.deepEqual(
      {
        "the new page's request": health.status === 200 && health.ms < 1000 ? 'answered within 1 s' : health,
        "the gone page's connections still open 1 s after": server.held.size,
      },
      { "the new page's request": 'answered within 1 s', "the gone page's connections still open 1 s after": 0 },
    );
  });
}

test("a navigation to the owner page lets go of 600 waiting requests' connections and descriptors, and the new page's request answers", async () => {
  // Forty hosts with fifteen requests each: 240 connections, six to a
  // host, and 360 requests that wait for one.
  const hosts = [];
  for (let i = 0; i < 40; i++) hosts.push(await holdingServer());
  // Whatever a first navigation and a first request set up is there
  // before the count starts.
  await driver.navigate('lintara://localhost/admin.html');
  await driver.navigate('lintara://localhost/index.html');
  const warm = await timedFetch('bridge', answeringUrl(), 5000);
  assert.equal(warm.text, 'ada', JSON.stringify(warm));
  const baseline = descriptors();
  const taken = takenBy(hosts);

  assert.equal(await startWaiting('bridge', hosts.map((s) => s.origin), 15), 600);
  await waitFor(() => hosts.every((s) => s.held.size === 6), 10000, 'six held connections to each host');
  assert.deepEqual(beyond(baseline, descriptors()), { socket: 240 }, 'descriptors while the requests wait');

  await driver.navigate('lintara://localhost/admin.html');
  assert.equal(await driver.title(), 'Master & Laporan');
  // The new page's own request, started at once, goes on to its answer.
  const own = timedFetch('bridge', answeringUrl(), 5000);
  await letGo(hosts, 1000);
  const held = heldBy(hosts);
  const answered = await own;
  // None of the 360 that waited may go out afterwards.
  await new Promise((r) => setTimeout(r, 500));
  const left = await waitFor(() => count(descriptors()) <= count(baseline) && descriptors(), 2000, '').catch(() =>
    descriptors(),
  );
  assert.equal(answered.text, 'ada', `the new page's request: ${JSON.stringify(answered)}`);
  assert.deepEqual(
    {
      'held 1 s after the navigation': held,
      'connections taken beyond the first 240': takenBy(hosts) - taken - 240,
      'descriptors beyond those before the requests': beyond(baseline, left),
    },
    {
      'held 1 s after the navigation': 0,
      'connections taken beyond the first 240': 0,
      'descriptors beyond those before the requests': {},
    },
  );
});

test('a navigation within the page (its fragment, pushState) keeps its requests', async () => {
  await driver.navigate('lintara://localhost/index.html');
  const got = await withBridgeFetch(
    driver,
    `const [url] = args;
     const pending = fetch(url);
     // Under way (the server answers after 300 ms) before the page moves.
     await new Promise((r) => setTimeout(r, 100));
     location.hash = '#bagian';
     history.pushState({}, '', location.pathname + '?langkah=2#lain');
     try {
       const res = await pending;
       return { status: res.status, text: await res.text(), at: location.href };
     } catch (e) {
       return { error: String(e) };
     }`,
    [answeringUrl()],
  );
  assert.deepEqual(got, { status: 200, text: 'ada', at: 'lintara://localhost/index.html?langkah=2#lain' });
});
