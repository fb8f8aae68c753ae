// The page's bridge fetch beside the web view's own fetch, case by case,
// against one loopback server: what the server receives and what the page
// gets back, for request options the bridge has to honour (credentials,
// redirect modes, bodies, integrity, aborts, headers, the address itself),
// the order in which a call is checked, a body that fails after its head,
// a range, the lengths an answer gives, and what a page puts on
// Object.prototype.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { createServer as createTcpServer } from 'node:net';
import { gzipSync } from 'node:zlib';
import { startDisplay, openProgram, withBridgeFetch, startEndlessRedirects, waitFor } from './harness.mjs';

let display;
let driver;
let server;
let origin;
let endless;
let raw;
let rawOrigin;
const received = [];

// The length fields of the web platform's own tests of fetch, each sent
// with a body of 42 bytes, the connection then closed.
const LENGTHS = [
  'Content-Length: 42',
  'Content-Length: 42,42',
  'Content-Length: 42\r\nContent-Length: 42',
  'Content-Length: 42\r\nContent-Length: 42,42',
  'Content-Length: 30',
  'Content-Length: 30,30',
  'Content-Length: 30\r\nContent-Length: 30',
  'Content-Length: 30\r\nContent-Length: 30,30',
  'Content-Length: 30,30\r\nContent-Length: 30,30',
  'Content-Length: 30,30,  30  \r\nContent-Length: 30  ',
  'Content-Length: 30,42\r\nContent-Length: 30',
  'Content-Length: 30,42\r\nContent-Length: 30,42',
  'Content-Length: 42,30',
  'Content-Length: 30,42',
  'Content-Length: 42\r\nContent-Length: 30',
  'Content-Length: 30\r\nContent-Length: 42',
  'Content-Length: 30,',
  'Content-Length: ,30',
  'Content-Length: 30\r\nContent-Length: \t',
  'Content-Length: \r\nContent-Length: 30',
  'Content-Length: aaaah\r\nContent-Length: nah',
  'Content-Length: aaaah, nah',
  'Content-Length: aaaah\r\nContent-Length: aaaah',
  'Content-Length: aaaah, aaaah',
  'Content-Length: aaaah',
  'Content-Length: 42s',
  'Content-Length: 30s',
  'Content-Length: -1',
  'Content-Length: 0x20',
  'Content-Length: 030',
  'Content-Length: 030\r\nContent-Length: 30',
  'Content-Length: 030, 30',
  'Content-Length: "30"',
  'Content-Length:30\r\nContent-Length:,\r\nContent-Length:30',
  'Content-Length: ',
];

before(async () => {
  server = createServer((req, res) => {
    const [, tag, ...rest] = req.url.split('#')[0].split('/');
    const route = rest.join('/');
    const request = { tag, route, method: req.method, headers: req.headers, body: '' };
    received.push(request);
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
    const broken = /^rusak\/(sekali|dua)$/.exec(route);
    if (broken) {
      // A chunked answer whose body breaks off: a good chunk (in 'dua' a
      // second one later), then bytes that are no chunk, then the end.
      const socket = req.socket;
      socket.write(
        `HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: ${cors['access-control-allow-origin']}\r\n` +
          'Content-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nbagus\r\n',
      );
      if (broken[1] === 'dua') setTimeout(() => socket.write('4\r\nlagi\r\n'), 200);
      setTimeout(() => socket.end('garbage'), broken[1] === 'dua' ? 400 : 50);
      return;
    }
    const chunks = [];
    req.on('data', (chunk) => chunks.push(chunk));
    req.on('end', () => {
      request.body = Buffer.concat(chunks).toString('latin1');
      const redirect = /^to\/(\d+)$/.exec(route);
      // An answer that keeps the page waiting: for its head, or for the rest
      // of its body after the first piece.
      const later = (ms, done) => {
        const timer = setTimeout(done, ms);
        res.on('close', () => clearTimeout(timer));
      };
      if (route === 'lambat/kepala') {
        later(3000, () => res.writeHead(200, cors).end('akhir'));
      } else if (route === 'lambat/badan') {
        res.writeHead(200, { ...cors, 'content-type': 'text/plain' });
        res.write('awal');
        later(3000, () => res.end('akhir'));
      } else if (route === 'kosong/204') {
        res.writeHead(204, cors).end();
      } else if (redirect) {
        res.writeHead(Number(redirect[1]), { ...cors, location: `/${tag}/akhir` });
        res.end('pindah');
      } else if (route === 'irisan') {
        // Sliced from the form it sends: compressed, when the request takes gzip.
        const whole = Buffer.from('hello world, hello kasir');
        const gzip = /\bgzip\b/.test(req.headers['accept-encoding'] ?? '');
        const form = gzip ? gzipSync(whole) : whole;
        const range = /^bytes=(\d+)-(\d+)$/.exec(req.headers.range ?? '');
        const [from, to] = range ? [Number(range[1]), Math.min(Number(range[2]), form.length - 1)] : [0, form.length - 1];
        res.writeHead(range ? 206 : 200, {
          ...cors,
          'content-type': 'text/plain',
          ...(gzip ? { 'content-encoding': 'gzip' } : {}),
          ...(range ? { 'content-range': `bytes ${from}-${to}/${form.length}` } : {}),
        });
        res.end(form.subarray(from, to + 1));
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
  // Answers /panjang/<n> with the length fields LENGTHS[n].
  raw = createTcpServer((socket) => {
    let head = '';
    socket.on('data', (data) => {
      head += data.toString('latin1');
      if (!head.includes('\r\n\r\n')) return;
      const n = Number(/^GET \/panjang\/(\d+) /.exec(head)?.[1]);
      head = '';
      socket.end(
        'HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\nContent-Type: text/plain;charset=UTF-8\r\n' +
          `Connection: close\r\n${LENGTHS[n]}\r\n\r\nFact: this is really forty-two bytes long.`,
      );
    });
    socket.on('error', () => {});
  });
  await new Promise((r) => raw.listen(0, '127.0.0.1', r));
  rawOrigin = `http://127.0.0.1:${raw.address().port}`;
  // Redirects to the address in their query's "ke".
  endless = await startEndlessRedirects((path) => decodeURIComponent(new URL(path, origin).searchParams.get('ke')));
  display = await startDisplay();
  driver = await openProgram(display);
});

after(async () => {
  await driver?.stop();
  await display?.stop();
  server?.close();
  raw?.close();
  endless?.stop();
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

let runs = 0;
/** What the server received for `tag`, preflights left out. */
const seen = (tag) => received.filter((r) => r.tag === tag && r.method !== 'OPTIONS');

/**
 * Runs `script`, an async function's body, in the page once with the
 * bridge's fetch and once with the web view's own, as `send`, each with
 * `base` an address under a tag of its own; gives what it returned and what
 * the server saw, for each.
 */
async function bothInPage(script, ms = undefined) {
  const n = ++runs;
  const result = {};
  for (const which of ['peer', 'bridge']) {
    const tag = `${which}${n}`;
    const answers = await withBridgeFetch(
      driver,
      `const [which, base] = args;
       const send = which === 'bridge' ? fetch : window.fetch.bind(window);
       ${script}`,
      [which, `${origin}/${tag}`],
      ms,
    );
    result[which] = { answers, seen: seen(tag) };
  }
  return result;
}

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

test("redirect 'follow' goes on as soon as the redirect's head is in, where the web view waits for its body", async () => {
  // A redirect (Connection: close, no length) whose body goes on and on.
  const { peer, bridge } = await bothInPage(
    `const started = performance.now();
     const from = ${JSON.stringify(endless.origin)} + '/alih?ke=' + encodeURIComponent(base + '/akhir');
     try {
       const res = await send(from, { signal: AbortSignal.timeout(2000) });
       return { status: res.status, redirected: res.redirected, url: res.url, body: await res.text(),
                fast: performance.now() - started < 1000 };
     } catch (e) {
       return { error: e.name };
     }`,
  );
  assert.deepEqual(bridge.answers, {
    status: 200,
    redirected: true,
    url: `${origin}/${bridge.seen[0]?.tag}/akhir`,
    body: 'akhir',
    fast: true,
  });
  assert.equal(bridge.seen.length, 1);
  // The web view reads a redirect's body to its end before it goes on.
  assert.deepEqual(peer.answers, { error: 'AbortError' });
  assert.equal(peer.seen.length, 0);
  // Both redirects' connections are closed, the bridge's with the body unread.
  assert.equal(endless.requests.length, 2);
  await waitFor(() => endless.closed() === 2, 5000, "the redirects' connections to be closed");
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

test('null options are no options: a plain GET, as with the web view', async () => {
  const { peer, bridge } = await bothInPage(
    `const res = await send(base + '/biasa', null);
     return { status: res.status, body: await res.text() };`,
  );
  assert.deepEqual(bridge.answers, peer.answers);
  assert.deepEqual(bridge.answers, { status: 200, body: 'biasa' });
  assert.deepEqual([bridge.seen[0].method, bridge.seen[0].body], ['GET', '']);
});

test('a form goes out as the same multipart/form-data as with the web view, files included', async () => {
  // Each form in turn; the server's record of each is compared with the
  // boundary, which is random, taken out.
  const forms = `[
    () => {
      const form = new FormData();
      form.append('catatan', 'baris 1\\nbaris 2\\rbaris 3\\r\\n');
      form.append('na"ma\\nx', new Blob(['a,b\\n1,2'], { type: 'text/csv' }));
      form.append('foto', new File([new Uint8Array([0, 255, 13, 10])], 'struk "1"\\r\\n.png', { type: 'image/PNG' }));
      form.append('tanpa-jenis', new Blob(['isi']));
      form.append('berganti', new File(['isi'], 'asli.txt'), 'nama ü.txt');
      form.append('kosong', new File([], ''));
      form.append('harga', 'Rp 1.000 ✓');
      return form;
    },
    () => {
      const form = new FormData();
      form.append('a', '1');
      form.append('a', 'x y');
      return form;
    },
    () => new FormData(),
  ]`;
  const { peer, bridge } = await bothInPage(
    `const forms = ${forms};
     for (const [i, make] of forms.entries()) await send(base + '/form/' + i, { method: 'POST', body: make() });
     return forms.length;`,
  );
  assert.equal(bridge.seen.length, 3);
  const sent = (side) =>
    side.seen.map(({ headers, body }) => {
      const boundary = /^multipart\/form-data; boundary=(\S+)$/.exec(headers['content-type'])?.[1];
      assert.ok(boundary, headers['content-type']);
      assert.ok(body.endsWith(`--${boundary}--\r\n`), body);
      return body.replaceAll(boundary, '<boundary>');
    });
  assert.deepEqual(sent(bridge), sent(peer));
  assert.match(sent(bridge)[0], /filename="struk %221%22%0D%0A\.png"\r\nContent-Type: image\/png\r\n\r\n\x00\xff\r\n\r\n/);
});

test("integrity: a body that does not match rejects, one that does resolves, as with the web view's fetch", async () => {
  // {256}, {384} and {512} stand for the digests of the body, "halo".
  const cases = [
    'sha256-{256}',
    'sha384-{384}',
    'sha512-{512}',
    'sha256-AAAA{256}',
    'SHA256-{256}',
    'sha256-{256}?opsi=1',
    'sha256-AAAA?opsi=1',
    'sha256-{256url}',
    'sha256-{256bare}',
    'sha256-{256upper}',
    'md5-abc sha1-xyz',
    'md5-abc sha256-AAAA',
    'sha256-{256} sha512-AAAA',
    'sha256-AAAA sha512-{512}',
    'sha384-AAAA sha384-{384}',
    ' \t sha256-{256}\n ',
    '',
    'sha256',
    'sha256-',
    'sha256-!!!!',
    'sha512-%%% sha256-{256}',
    'sha256-{256}-lagi',
  ];
  const { peer, bridge } = await bothInPage(
    `const [cases] = [${JSON.stringify(cases)}];
     const bytes = new TextEncoder().encode('halo');
     const digests = {};
     for (const n of [256, 384, 512]) {
       const d = new Uint8Array(await crypto.subtle.digest('SHA-' + n, bytes));
       digests[n] = btoa(String.fromCharCode(...d));
     }
     digests['256url'] = digests[256].replace(/\\+/g, '-').replace(/\\//g, '_').replace(/=+$/, '');
     digests['256bare'] = digests[256].replace(/=+$/, '');
     digests['256upper'] = digests[256].toUpperCase();
     const fill = (c) => c.replace(/\\{(\\w+)\\}/g, (_, k) => digests[k]);
     const outcome = (request) =>
       request.then(async (res) => res.status + ' ' + (await res.text()), (e) => e.name);
     const out = {};
     for (const c of cases) out[c] = await outcome(send(base + '/halo', { integrity: fill(c) }));
     // A response without a body matches no digest; no token that counts checks nothing.
     out['204'] = await outcome(send(base + '/kosong/204', { integrity: fill('sha256-{256}') }));
     out['204, nothing to check'] = await outcome(send(base + '/kosong/204', { integrity: 'md5-abc' }));
     out['HEAD'] = await outcome(send(base + '/halo', { method: 'HEAD', integrity: fill('sha256-{256}') }));
     out['a Request'] = await outcome(send(new Request(base + '/halo', { integrity: 'sha256-AAAA' })));
     return out;`,
  );
  assert.deepEqual(bridge.answers, peer.answers);
  assert.equal(bridge.answers['sha256-{256}'], '200 halo');
  assert.equal(bridge.answers['sha256-AAAA{256}'], 'TypeError');
});

test('with integrity the response comes once the whole body has come and been checked, as with the web view', async () => {
  const { peer, bridge } = await bothInPage(
    `const started = performance.now();
     const res = await send(base + '/lambat/badan', { integrity: 'md5-x sha256-AAAA' }).catch((e) => e);
     return { error: res.name, waited: performance.now() - started >= 2500 };`,
    20000,
  );
  assert.deepEqual(bridge.answers, peer.answers);
  assert.deepEqual(bridge.answers, { error: 'TypeError', waited: true });
});

test('an abort rejects with an AbortError at every step, as with the web view, and reading the body does too', async () => {
  // The signal is aborted 100 ms after the step has begun, without a reason.
  const steps = `{
    'awaiting the head': (signal) => send(base + '/lambat/kepala', { signal }),
    'reading the body for its integrity': (signal) => send(base + '/lambat/badan', { signal, integrity: 'sha256-AAAA' }),
    'text()': async (signal) => (await send(base + '/lambat/badan', { signal })).text(),
    'json()': async (signal) => (await send(base + '/lambat/badan', { signal })).json(),
    'arrayBuffer()': async (signal) => (await send(base + '/lambat/badan', { signal })).arrayBuffer(),
    'blob()': async (signal) => (await send(base + '/lambat/badan', { signal })).blob(),
    'a reader': async (signal) => {
      const reader = (await send(base + '/lambat/badan', { signal })).body.getReader();
      await reader.read();
      return reader.read();
    },
    'the body unread after the response': async (signal) => {
      const res = await send(base + '/halo', { signal });
      await new Promise((r) => setTimeout(r, 200));
      return res.text();
    },
  }`;
  const { peer, bridge } = await bothInPage(
    `const steps = ${steps};
     const out = {};
     for (const [step, run] of Object.entries(steps)) {
       const ctl = new AbortController();
       setTimeout(() => ctl.abort(), 100);
       out[step] = await run(ctl.signal).then(() => 'resolved', (e) => e.constructor.name + ' ' + e.name);
     }
     return out;`,
    30000,
  );
  assert.deepEqual(bridge.answers, peer.answers);
  for (const [step, outcome] of Object.entries(bridge.answers)) assert.equal(outcome, 'DOMException AbortError', step);
});

test("an abort with a reason rejects with that reason: before the call as with the web view, and at every later step", async () => {
  const { peer, bridge } = await bothInPage(
    `const reasons = { 'an Error': new Error('kasir menutup'), 'a text': 'tutup', 'a DOMException': new DOMException('x', 'NotAllowedError') };
     const out = {};
     for (const [what, reason] of Object.entries(reasons)) {
       const ctl = new AbortController();
       ctl.abort(reason);
       out['before: ' + what] = await send(base + '/halo', { signal: ctl.signal }).then(() => 'resolved', (e) => e === reason);
       if (which === 'peer') continue;
       for (const [step, run] of Object.entries({
         head: (signal) => send(base + '/lambat/kepala', { signal }),
         'text()': async (signal) => (await send(base + '/lambat/badan', { signal })).text(),
         reader: async (signal) => {
           const reader = (await send(base + '/lambat/badan', { signal })).body.getReader();
           await reader.read();
           return reader.read();
         },
       })) {
         const later = new AbortController();
         setTimeout(() => later.abort(reason), 100);
         out[step + ': ' + what] = await run(later.signal).then(() => 'resolved', (e) => e === reason);
       }
     }
     return out;`,
    30000,
  );
  for (const [what, same] of Object.entries(peer.answers)) assert.equal(same, true, `web view, ${what}`);
  // The web view's own fetch gives a new AbortError once the request is
  // under way; the bridge gives the signal's reason there too, as fetch is
  // meant to.
  assert.equal(Object.keys(bridge.answers).length, 12);
  for (const [what, same] of Object.entries(bridge.answers)) assert.equal(same, true, `bridge, ${what}`);
});

test('a header a page may not set never reaches the server with the page’s value, as with the web view', async () => {
  const page = 'dari-halaman';
  const forbidden = [
    ...['Accept-Charset', 'Accept-Encoding', 'Access-Control-Request-Headers', 'Access-Control-Request-Method'],
    ...['Connection', 'Content-Length', 'Cookie', 'Cookie2', 'Date', 'DNT', 'Expect', 'Host', 'Keep-Alive'],
    ...['Origin', 'Referer', 'Set-Cookie', 'TE', 'Trailer', 'Transfer-Encoding', 'Upgrade', 'Via'],
    ...['Proxy-Authorization', 'Proxy-Apa', 'Sec-Fetch-Site', 'Sec-Apa'],
  ].map((name) => [name, name === 'Origin' || name === 'Referer' ? `http://${page}.example/` : page, false]);
  const cases = [
    ...forbidden,
    ['X-HTTP-Method', 'TRACE', false],
    ['X-HTTP-Method-Override', 'GET, trace', false],
    ['X-Method-Override', 'track', false],
    ['X-HTTP-Method-Override', 'PATCH', true],
    ['X-Tetap', page, true],
  ];
  const { peer, bridge } = await both((base) =>
    cases.map(([name, value], i) => [`${base}/kepala/${i}`, { method: 'POST', body: 'isi', headers: [[name, value]] }]),
  );
  for (const side of [peer, bridge]) {
    assert.equal(side.seen.length, cases.length);
    cases.forEach(([name, value, sent], i) => {
      assert.equal(side.answers[i].status, 200, name);
      const got = side.seen[i].headers[name.toLowerCase()];
      if (sent) assert.equal(got, value, name);
      else assert.notEqual(got, value, `${name}: ${got}`);
    });
  }
});

test("every request carries the web view's user agent unless the page sets its own, on every hop, as with the web view", async () => {
  const agent = await driver.execute('return navigator.userAgent');
  const { peer, bridge } = await both((base) => [
    [`${base}/biasa`, {}],
    [`${base}/sendiri`, { headers: { 'User-Agent': 'kasir-uji/1' } }],
    [`${base}/to/302`, {}],
    [`${base}/to/307`, { headers: { 'User-Agent': 'kasir-uji/2' } }],
  ]);
  for (const [which, side] of Object.entries({ peer, bridge })) {
    assert.deepEqual(
      side.seen.map((r) => [r.route, r.headers['user-agent']]),
      [
        ['biasa', agent],
        ['sendiri', 'kasir-uji/1'],
        ['to/302', agent],
        ['akhir', agent],
        ['to/307', 'kasir-uji/2'],
        ['akhir', 'kasir-uji/2'],
      ],
      which,
    );
  }
});

test('a body that fails after its head errors its stream at once, read or not, as with the web view', async () => {
  // Each way of reading, for a body that breaks off 50 ms after its head,
  // and for one whose second chunk waits unread when it breaks off 400 ms
  // after: how it ends, and whether within a second of the response.
  const { peer, bridge } = await bothInPage(
    `const outcome = (p) => p.then(() => 'settled well', (e) => e.constructor.name);
     const ways = {
       'read once, then the end awaited': async (res) => {
         const reader = res.body.getReader();
         const first = new TextDecoder().decode((await reader.read()).value);
         return first + ' ' + (await outcome(reader.closed));
       },
       'piped into a slow writer': (res) =>
         outcome(res.body.pipeTo(new WritableStream({ write: () => new Promise((r) => setTimeout(r, 100)) }))),
       // What had come before the failure is gone with it.
       'read once it has failed': async (res) => {
         await new Promise((r) => setTimeout(r, 800));
         return outcome(res.body.getReader().read());
       },
     };
     const out = {};
     for (const body of ['sekali', 'dua']) {
       for (const [way, read] of Object.entries(ways)) {
         const res = await send(base + '/rusak/' + body);
         const started = performance.now();
         const ended = await read(res);
         out[body + ': ' + way] = [ended, performance.now() - started < 1000];
       }
     }
     return out;`,
    30000,
  );
  assert.deepEqual(bridge.answers, peer.answers);
  assert.deepEqual(bridge.answers['dua: read once, then the end awaited'], ['bagus TypeError', true]);
  assert.deepEqual(bridge.answers['sekali: piped into a slow writer'], ['TypeError', true]);
});

test('a call is checked before its signal, its body taken, and a null signal takes the Request\'s away, as with the web view', async () => {
  const { peer, bridge } = await bothInPage(
    `const aborted = AbortSignal.abort();
     const invalid = [
       [base, { window: 'http://test.url' }],
       ['http://:not a valid URL', {}],
       ['http://kasir:pin@127.0.0.1/', {}],
       [base, { mode: 'navigate' }],
       [base, { referrer: 'http://:not a valid URL' }],
       [base, { method: 'IN VALID' }],
       [base, { method: 'TRACE' }],
       [base, { method: 'CONNECT' }],
       [base, { method: 'GET', body: 'isi' }],
       [base, { method: 'HEAD', body: 'isi' }],
       [base, { mode: 'no-cors', method: 'PUT' }],
       [base, { mode: 'cors', cache: 'only-if-cached' }],
       [base, { mode: 'no-cors', cache: 'only-if-cached' }],
       ...['referrerPolicy', 'mode', 'credentials', 'cache', 'redirect', 'priority'].map((k) => [base, { [k]: 'BAD' }]),
       [base, { headers: [['nama salah', 'x']] }],
       [base, { headers: [['x-baris', 'a\\nb']] }],
       [new Request(base, { method: 'POST', body: 'isi' }), { method: 'GET' }],
     ];
     const outcome = (p) => p.then((res) => res.text(), (e) => e.constructor.name + ' ' + e.name);
     const out = {};
     for (const [input, init] of invalid) {
       const what = String(input.url ?? input).replace(base, '') + ' ' + JSON.stringify(init);
       out[what] = await outcome(send(input, { ...init, signal: aborted }));
     }
     const request = new Request(base + '/tidak-dikirim', { method: 'POST', body: 'isi', signal: aborted });
     out["the Request's body, aborted"] = [await outcome(send(request)), request.bodyUsed];
     const signalled = () => new Request(base + '/sinyal', { signal: aborted });
     out['signal null'] = await outcome(send(signalled(), { signal: null }));
     out['signal undefined'] = await outcome(send(signalled(), { signal: undefined }));
     // A body of null in the options leaves the Request's.
     out['body null'] = await outcome(send(new Request(base + '/badan', { method: 'POST', body: 'isi' }), { body: null }));
     return out;`,
    30000,
  );
  assert.deepEqual(bridge.answers, peer.answers);
  const invalid = Object.entries(bridge.answers).filter(([what]) => what.includes('{'));
  assert.equal(invalid.length, 22);
  for (const [what, outcome] of invalid) assert.equal(outcome, 'TypeError TypeError', what);
  assert.deepEqual(bridge.answers["the Request's body, aborted"], ['DOMException AbortError', true]);
  assert.equal(bridge.answers['signal null'], 'sinyal');
  for (const side of [peer, bridge]) {
    assert.deepEqual(
      side.seen.map((r) => [r.route, r.body]),
      [
        ['sinyal', ''],
        ['badan', 'isi'],
      ],
    );
  }
});

test('a range asks for the body itself, so a server that slices what it sends gives the range asked for, as with the web view', async () => {
  const { peer, bridge } = await both((base) => [
    [`${base}/irisan`, { headers: { Range: 'bytes=0-10' } }],
    [`${base}/irisan`, {}],
  ]);
  for (const [which, side] of Object.entries({ peer, bridge })) {
    assert.deepEqual(
      side.answers.map((a) => [a.status, a.body]),
      [
        [206, 'hello world'],
        [200, 'hello world, hello kasir'],
      ],
      which,
    );
    assert.equal(side.seen[0].headers['accept-encoding'], 'identity', which);
  }
  assert.match(bridge.seen[1].headers['accept-encoding'], /\bgzip\b/);
});

test("the lengths an answer gives are read as fetch reads them: lengths that disagree are a network error", async () => {
  const { peer, bridge } = await bothInPage(
    `const [origin, n] = [${JSON.stringify(rawOrigin)}, ${LENGTHS.length}];
     const out = [];
     for (let i = 0; i < n; i++) {
       out.push(await send(origin + '/panjang/' + i).then(async (res) => (await res.text()).length, (e) => e.name));
     }
     return out;`,
    60000,
  );
  const row = (answers) => Object.fromEntries(LENGTHS.map((lengths, i) => [lengths, answers[i]]));
  // Fetch's own reading, as the web platform's tests give it (null there:
  // a network error), except that a value that is no number, which fetch
  // reads to the end of the body, is refused as libcurl refuses "-1".
  const conflicting = (lengths) => {
    const values = lengths.replace(/Content-Length:/g, ',').split(/\r\n/).join('').split(',').slice(1).map((v) => v.trim());
    return new Set(values).size > 1;
  };
  const fetchReads = (lengths) => {
    if (conflicting(lengths)) return 'TypeError';
    const value = /Content-Length:\s*([^,\r]*)/.exec(lengths)[1].trim();
    return /^\d+$/.test(value) ? Math.min(Number(value), 42) : 'TypeError';
  };
  assert.deepEqual(row(bridge.answers), Object.fromEntries(LENGTHS.map((l) => [l, fetchReads(l)])));
  // The web view's own network layer reads lengths its own way (it takes
  // the last of several fields, refuses a list of equal values and reads
  // "-1" to the end of the body); where one field's values disagree it
  // refuses the answer too.
  const oneField = LENGTHS.filter((lengths) => !lengths.includes('\r\n') && conflicting(lengths));
  assert.equal(oneField.length, 6);
  for (const lengths of oneField) assert.equal(row(peer.answers)[lengths], 'TypeError', lengths);
});

test("what a page puts on Object.prototype changes nothing, as with the web view", async () => {
  const { peer, bridge } = await bothInPage(
    `const shapes = {
       'start, a method that throws': ['start', { value() { throw new Error('start'); } }],
       'type, a getter that throws': ['type', { get() { throw new Error('type'); } }],
       'size, a getter that throws': ['size', { get() { throw new Error('size'); } }],
       'highWaterMark, a getter that throws': ['highWaterMark', { get() { throw new Error('highWaterMark'); } }],
       'size, no function': ['size', { value: 1 }],
       'toJSON, a method': ['toJSON', { value: () => 'lain' }],
     };
     const out = {};
     for (const [what, [name, descriptor]] of Object.entries(shapes)) {
       Object.defineProperty(Object.prototype, name, { ...descriptor, configurable: true });
       try {
         const res = await send(base + '/utuh');
         out[what] = [res.status, await res.text()];
       } catch (e) {
         out[what] = String(e);
       } finally {
         delete Object.prototype[name];
       }
     }
     return out;`,
  );
  assert.deepEqual(bridge.answers, peer.answers);
  for (const [what, outcome] of Object.entries(bridge.answers)) assert.deepEqual(outcome, [200, 'utuh'], what);
});
