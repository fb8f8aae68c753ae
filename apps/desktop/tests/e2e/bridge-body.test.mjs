// Large answers through the page's bridge fetch: they arrive whole, read
// at once or piece by piece, and the shell holds only a bounded part of a
// body that the page reads slowly.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { startDisplay, openProgram, waitFor, withBridgeFetch, programPid } from './harness.mjs';

const MiB = 1024 * 1024;

let display;
let driver;
let server;
let origin;

/** `n` bytes that differ from block to block, so a lost or repeated piece shows. */
function bytes(n) {
  const out = Buffer.alloc(n);
  let x = 0x9e3779b9;
  for (let i = 0; i < n; i += 4) {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    out.writeUInt32LE(x >>> 0, i);
  }
  return out;
}

const bodies = new Map([10, 25, 64].map((m) => [m, bytes(m * MiB)]));
const digest = (b) => createHash('sha256').update(b).digest('hex');

const rssKiB = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);

/**
 * The slow answer: written piece by piece as the connection takes it, so
 * `held` settles with the bytes written once the reader stops taking more
 * for half a second (or once all is written); `/lanjut` answers only when
 * the test calls `release`.
 */
const slow = { held: null, release: null };

function resetSlow() {
  let settleHeld;
  slow.held = new Promise((r) => (settleHeld = r));
  slow.settleHeld = settleHeld;
  slow.released = new Promise((r) => (slow.release = r));
}

function writeSlowly(res, body) {
  const piece = 64 * 1024;
  let at = 0;
  let timer;
  const held = () => slow.settleHeld(at);
  const more = () => {
    clearTimeout(timer);
    while (at < body.length) {
      const ok = res.write(body.subarray(at, at + piece));
      at = Math.min(at + piece, body.length);
      if (!ok) {
        timer = setTimeout(held, 500);
        res.once('drain', more);
        return;
      }
    }
    res.end();
    held();
  };
  more();
}

before(async () => {
  server = createServer((req, res) => {
    if (req.url === '/lanjut') {
      slow.released.then(() => res.writeHead(200, { 'content-type': 'text/plain' }).end('lanjut'));
      return;
    }
    const m = /^\/(besar|pelan)\/(\d+)$/.exec(req.url);
    const body = m && bodies.get(Number(m[2]));
    if (!body) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': body.length });
    if (m[1] === 'pelan') writeSlowly(res, body);
    else res.end(body);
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
 * Fetches `url` with the bridge module the page loaded, reads the body the
 * way `how` says, and gives its length and SHA-256 (or the failure). With
 * `holdUrl`, the reader stops after the first piece until an answer from
 * `holdUrl` arrives.
 */
function fetchInPage(url, how, holdUrl = null) {
  return withBridgeFetch(
    driver,
    `const [url, how, holdUrl] = args;
     const hex = (b) => [...new Uint8Array(b)].map((x) => x.toString(16).padStart(2, '0')).join('');
     const response = await fetch(url);
     let buffer;
     if (how === 'arrayBuffer') {
       buffer = await response.arrayBuffer();
     } else {
       const reader = response.body.getReader();
       const parts = [];
       let length = 0;
       for (;;) {
         const { done, value } = await reader.read();
         if (done) break;
         parts.push(value);
         length += value.length;
         if (holdUrl && parts.length === 1) await (await fetch(holdUrl)).text();
       }
       const all = new Uint8Array(length);
       let at = 0;
       for (const p of parts) { all.set(p, at); at += p.length; }
       buffer = all.buffer;
     }
     return { length: buffer.byteLength, digest: hex(await crypto.subtle.digest('SHA-256', buffer)) };`,
    [url, how, holdUrl],
  );
}

for (const size of [10, 25]) {
  for (const how of ['arrayBuffer', 'reader']) {
    test(`a ${size} MiB answer read with ${how} arrives byte for byte, 3 times out of 3`, async () => {
      const want = { length: size * MiB, digest: digest(bodies.get(size)) };
      for (let i = 0; i < 3; i++) {
        assert.deepEqual(await fetchInPage(`${origin}/besar/${size}`, how), want, `run ${i + 1}`);
      }
    });
  }
}

test('a body read slowly is held in the shell only in part', async () => {
  const pid = await waitFor(() => programPid(display), 5000, "the program's process");
  const size = 64;
  const body = bodies.get(size);
  // What the first transfers set up (threads, connections) is not body.
  for (let i = 0; i < 2; i++) await fetchInPage(`${origin}/besar/10`, 'reader');
  resetSlow();
  const before = rssKiB(pid);
  const got = fetchInPage(`${origin}/pelan/${size}`, 'reader', `${origin}/lanjut`);
  let written;
  let most = before;
  try {
    // The page has taken one piece and waits; a shell that kept whatever
    // arrives would by now hold the whole answer.
    written = await Promise.race([
      slow.held,
      got.then((r) => Promise.reject(new Error(`the page stopped early: ${JSON.stringify(r)}`))),
    ]);
    for (let i = 0; i < 10; i++) {
      most = Math.max(most, rssKiB(pid));
      await new Promise((r) => setTimeout(r, 20));
    }
  } finally {
    slow.release();
  }
  assert.deepEqual(await got, { length: size * MiB, digest: digest(body) });
  assert.ok(written < body.length / 2, `the server could write ${written} of ${body.length} bytes`);
  // The shell keeps at most a couple of megabytes of unread body, and the
  // pieces in flight to the page; kernel buffers hold the rest.
  assert.ok(most - before < 16 * 1024, `the shell grew by ${most - before} KiB`);
});
