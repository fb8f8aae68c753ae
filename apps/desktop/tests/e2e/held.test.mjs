// Answers that the page holds half read do not block its host: with six or
// twelve large answers from one server each read half way and then left
// unread, every head arrives, a new request to that server answers at
// once, and each held answer then reads on to its end byte for byte. The
// web view's own fetch goes through the same steps as the yardstick.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { startDisplay, openProgram, waitFor, withBridgeFetch } from './harness.mjs';

const MiB = 1024 * 1024;
const SIZE = 16 * MiB;

// Byte `i` of answer `s`; the page checks the same expression.
const PATTERN = '(i ^ ((i >>> 8) * 7) ^ ((i >>> 16) * 13) ^ (s * 29)) & 255';
// Without the answer's own part, once; each answer is this with one byte XORed in.
const base = Buffer.alloc(SIZE);
for (let i = 0; i < SIZE; i++) base[i] = (i ^ ((i >>> 8) * 7) ^ ((i >>> 16) * 13)) & 255;

let display;
let driver;
const servers = [];

/**
 * A loopback server with /besar/<s>, answer `s` of SIZE bytes written as
 * the connection takes them, and /kecil, a short answer; open to the
 * program's page so that the web view's fetch may read both.
 */
async function patternServer() {
  const server = createServer((req, res) => {
    const cors = { 'access-control-allow-origin': req.headers.origin ?? '*' };
    const m = /^\/besar\/(\d+)$/.exec(req.url);
    if (req.url === '/kecil') {
      res.writeHead(200, { ...cors, 'content-type': 'text/plain' }).end('kecil');
      return;
    }
    if (!m) {
      res.writeHead(404, cors).end();
      return;
    }
    const own = (Number(m[1]) * 29) & 255;
    res.writeHead(200, { ...cors, 'content-type': 'application/octet-stream', 'content-length': SIZE });
    let at = 0;
    const more = () => {
      while (at < SIZE) {
        const piece = Buffer.from(base.subarray(at, at + 64 * 1024));
        for (let k = 0; k < piece.length; k++) piece[k] ^= own;
        at += piece.length;
        if (!res.write(piece)) return res.once('drain', more);
      }
      res.end();
    };
    more();
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  servers.push(server);
  return `http://127.0.0.1:${server.address().port}`;
}

before(async () => {
  display = await startDisplay();
  driver = await openProgram(display);
});

after(async () => {
  await driver?.stop();
  await display?.stop();
  for (const server of servers) {
    server.closeAllConnections();
    server.close();
  }
});

/** Runs `body` in the page with `send` the fetch under test, `state` its held answers. */
const inPage = (which, body, args = [], ms = undefined) =>
  withBridgeFetch(
    driver,
    `const [which, ...rest] = args;
     const send = which === 'bridge' ? fetch : window.fetch.bind(window);
     const state = window.__tahan;
     const fits = (s, bytes, at) => {
       for (let k = 0; k < bytes.length; k++) { const i = at + k; if (bytes[k] !== (${PATTERN})) return false; }
       return true;
     };
     ${body}`,
    [which, ...args],
    ms,
  );

for (const [which, count] of [
  ['peer', 12],
  ['bridge', 6],
  ['bridge', 12],
]) {
  const fetchName = which === 'bridge' ? "the bridge's fetch" : "the web view's own fetch";
  test(`${count} answers of 16 MiB held half read do not block their host (${fetchName})`, async () => {
    const origin = await patternServer();
    try {
      // Each answer is read to its middle and then held: reader kept, no
      // further reads.
      await inPage(
        which,
        `const [origin, count, size] = rest;
         const ctl = new AbortController();
         const held = (window.__tahan = { ctl, heads: 0, answers: [], errors: [] });
         for (let s = 0; s < count; s++) {
           (async () => {
             const res = await send(origin + '/besar/' + s, { signal: ctl.signal });
             held.heads++;
             const reader = res.body.getReader();
             let at = 0;
             let fine = true;
             while (at < size / 2) {
               const { done, value } = await reader.read();
               if (done) break;
               fine = fine && fits(s, value, at);
               at += value.length;
             }
             held.answers.push({ s, reader, at, fine });
           })().catch((e) => held.errors.push(String(e)));
         }
         return true;`,
        [origin, count, SIZE],
      );
      const progress = () =>
        driver.execute(`const h = window.__tahan;
          return { heads: h.heads, halves: h.answers.length, errors: h.errors };`);
      const reached = await waitFor(async () => {
        const p = await progress();
        return p.halves === count || p.errors.length ? p : null;
      }, 15000, '').catch(progress);
      assert.deepEqual(reached, { heads: count, halves: count, errors: [] }, 'every answer read half way');

      const next = await inPage(
        which,
        `const [url] = rest;
         const t0 = performance.now();
         try {
           const res = await send(url, { signal: AbortSignal.timeout(5000) });
           return { text: await res.text(), ms: Math.round(performance.now() - t0) };
         } catch (e) {
           return { error: e.name, ms: Math.round(performance.now() - t0) };
         }`,
        [`${origin}/kecil`],
      );
      // The held answers read on also when the new request failed, so that
      // a failure shows both.
      const ends = await inPage(
        which,
        `const out = [];
         for (const a of state.answers.sort((x, y) => x.s - y.s)) {
           for (;;) {
             const { done, value } = await a.reader.read();
             if (done) break;
             a.fine = a.fine && fits(a.s, value, a.at);
             a.at += value.length;
           }
           out.push({ s: a.s, length: a.at, fine: a.fine });
         }
         return out;`,
        [],
        60000,
      );
      assert.deepEqual(
        {
          'the new request': next.text === 'kecil' && next.ms < 1000 ? 'answered within 1 s' : next,
          'the held answers read on to their end': ends,
        },
        {
          'the new request': 'answered within 1 s',
          'the held answers read on to their end': Array.from({ length: count }, (_, s) => ({ s, length: SIZE, fine: true })),
        },
      );
    } finally {
      await driver.execute('window.__tahan?.ctl.abort()').catch(() => {});
    }
  });
}
