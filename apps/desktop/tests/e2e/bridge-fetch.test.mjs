// The page's bridge fetch beside the web view's own fetch, case by case,
// against one loopback server: what the server receives and what the page
// gets back, for request options the bridge has to honour (credentials,
// redirect modes, bodies, the address itself).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { startDisplay, openProgram, withBridgeFetch } from './harness.mjs';

let display;
let driver;
let server;
let origin;
const received = [];

before(async () => {
  server = createServer((req, res) => {
    const [, tag, ...rest] = req.url.split('#')[0].split('/');
    const route = rest.join('/');
    received.push({ tag, route, method: req.method, headers: req.headers });
    // Open to the program's page, credentials included, so that the web
    // view's own fetch may read every answer.
    const cors = {
      'access-control-allow-origin': req.headers.origin ?? '*',
      'access-control-allow-credentials': 'true',
      'access-control-expose-headers': 'location',
    };
    if (req.method === 'OPTIONS') {
      res.writeHead(204, {
        ...cors,
        'access-control-allow-methods': req.headers['access-control-request-method'] ?? '*',
        'access-control-allow-headers': req.headers['access-control-request-headers'] ?? '*',
      });
      res.end();
      return;
    }
    req.resume();
    req.on('end', () => {
      const redirect = /^to\/(\d+)$/.exec(route);
      if (redirect) {
        res.writeHead(Number(redirect[1]), { ...cors, location: `/${tag}/akhir` });
        res.end('pindah');
      } else if (route === 'masuk') {
        res.writeHead(200, { ...cors, 'set-cookie': 'sesi=abc123; Path=/' });
        res.end('masuk');
      } else if (route === 'api/v1/health') {
        res.writeHead(200, { ...cors, 'content-type': 'application/json', 'set-cookie': 'jejak=1; Path=/' });
        res.end('{"ok":true}');
      } else {
        res.writeHead(200, { ...cors, 'content-type': 'text/plain' });
        res.end(route);
      }
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  origin = `http://127.0.0.1:${server.address().port}`;
  display = await startDisplay();
  driver = await openProgram(display);
});

after(async () => {
  await driver?.stop();
  await display?.stop();
  server?.close();
});

/**
 * Runs the requests one after another with the bridge's fetch (`bridge`) or
 * the web view's own (`peer`); gives what the page saw of each. An init's
 * `timeout` becomes an abort signal, as `cekServer` sets one.
 */
function run(which, requests) {
  return withBridgeFetch(
    driver,
    `const [which, requests] = args;
     const send = which === 'bridge' ? fetch : window.fetch.bind(window);
     const out = [];
     for (const [url, init] of requests) {
       const options = { ...init };
       if (options.timeout) options.signal = AbortSignal.timeout(options.timeout);
       delete options.timeout;
       try {
         const res = await send(url, options);
         out.push({ status: res.status, type: res.type, redirected: res.redirected, url: res.url,
                    location: res.headers.get('location'), body: await res.text() });
       } catch (e) {
         out.push({ error: e.name });
       }
     }
     return out;`,
    [which, requests],
  );
}

/** What the server received for `tag`, preflights left out. */
const seen = (tag) => received.filter((r) => r.tag === tag && r.method !== 'OPTIONS');

let runs = 0;
/** Runs `build(tag)`'s requests through both fetches, each under a tag of its own. */
async function both(build) {
  const n = ++runs;
  const result = {};
  for (const which of ['peer', 'bridge']) {
    const tag = `${which}${n}`;
    result[which] = { answers: await run(which, build(`${origin}/${tag}`)), seen: seen(tag) };
  }
  return result;
}

test('a POST or PUT without a body goes out with no content type, as with the web view', async () => {
  for (const method of ['POST', 'PUT']) {
    const { peer, bridge } = await both((base) => [[`${base}/kosong`, { method }]]);
    assert.equal(bridge.answers[0].status, 200, method);
    for (const { seen: [request] } of [peer, bridge]) {
      assert.equal(request.method, method);
      assert.equal(request.headers['content-type'], undefined, `${method}: ${request.headers['content-type']}`);
    }
    assert.equal(bridge.seen[0].headers['content-length'], peer.seen[0].headers['content-length'], method);
  }
});

test("redirect 'error' fails at the first redirect, as with the web view, and sends one hop", async () => {
  for (const [status, method] of [[301, 'GET'], [302, 'POST'], [303, 'POST'], [307, 'POST'], [308, 'GET']]) {
    const { peer, bridge } = await both((base) => [[`${base}/to/${status}`, { method, redirect: 'error' }]]);
    for (const side of [peer, bridge]) {
      assert.deepEqual(side.answers, [{ error: 'TypeError' }], `${status} ${method}`);
      assert.equal(side.seen.length, 1, `${status} ${method}`);
    }
  }
});

test("redirect 'manual' sends one hop and gives the redirect answer itself", async () => {
  for (const [status, method] of [[301, 'GET'], [302, 'POST'], [303, 'POST'], [307, 'POST']]) {
    const { peer, bridge } = await both((base) => [[`${base}/to/${status}`, { method, redirect: 'manual' }]]);
    assert.equal(peer.seen.length, 1);
    assert.equal(bridge.seen.length, 1);
    // The web view filters it to an opaque redirect; the bridge gives it
    // whole, as the fetch of Node and Deno do.
    assert.equal(peer.answers[0].type, 'opaqueredirect');
    const [answer] = bridge.answers;
    assert.equal(answer.status, status);
    assert.equal(answer.location, `/${bridge.seen[0].tag}/akhir`);
    assert.equal(answer.body, 'pindah');
    assert.equal(answer.redirected, false);
  }
});

test("redirect 'follow' goes on to the target, as with the web view", async () => {
  const { peer, bridge } = await both((base) => [[`${base}/to/302#awal`, {}]]);
  for (const side of [peer, bridge]) {
    const [answer] = side.answers;
    assert.equal(answer.status, 200);
    assert.equal(answer.redirected, true);
    assert.equal(answer.url, `${origin}/${side.seen[0].tag}/akhir`);
    assert.equal(side.seen.length, 2);
  }
});

test('an address with credentials is refused before anything is sent, as with the web view', async () => {
  const { peer, bridge } = await both((base) => [[base.replace('http://', 'http://kasir:pin@') + '/rahasia', {}]]);
  assert.deepEqual(bridge.answers, peer.answers);
  assert.deepEqual(bridge.answers, [{ error: 'TypeError' }]);
  assert.equal(bridge.seen.length, 0);
});

test('the response address has no fragment, as with the web view', async () => {
  const { peer, bridge } = await both((base) => [[`${base}/tujuan#bagian`, {}]]);
  for (const side of [peer, bridge]) {
    assert.equal(side.answers[0].url, `${origin}/${side.seen[0].tag}/tujuan`);
    assert.equal(side.answers[0].redirected, false);
  }
});

test("the health check's request (credentials 'omit') sends no cookie and keeps none; other requests use the jar", async () => {
  // The request as the API client's health check sends it.
  const health = { method: 'GET', headers: { 'x-client': 'windows/0.7.7' }, credentials: 'omit', timeout: 5000 };
  const { peer, bridge } = await both((base) => [
    [`${base}/masuk`, { credentials: 'include' }],
    [`${base}/api/v1/health`, health],
    [`${base}/api/v1/saya`, {}],
  ]);
  for (const side of [peer, bridge]) {
    assert.equal(side.answers[1].status, 200);
    assert.equal(side.seen[1].headers.cookie, undefined, side.seen[1].headers.cookie);
    assert.equal(side.seen[1].headers['x-client'], 'windows/0.7.7');
  }
  // A plain request afterwards carries the jar's cookie from before, and
  // not the one the health check's answer set.
  assert.equal(bridge.seen[2].headers.cookie, 'sesi=abc123');
});
