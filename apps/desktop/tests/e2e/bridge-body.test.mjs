// Large answers through the page's bridge fetch: they arrive whole, read
// at once or piece by piece, and the shell holds only a bounded part of a
// body that the page reads slowly.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { createHash } from 'node:crypto';
import { readFileSync, readdirSync, readlinkSync } from 'node:fs';
import { startDisplay, openProgram, waitFor, PROGRAM } from './harness.mjs';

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

const bodies = new Map([10, 25].map((m) => [m, bytes(m * MiB)]));
const digest = (b) => createHash('sha256').update(b).digest('hex');

/** The program's UI process on this display. */
function programPid() {
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      if (readlinkSync(`/proc/${pid}/exe`) !== PROGRAM) continue;
      const environ = readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0');
      if (environ.includes(`DISPLAY=${display.env.DISPLAY}`)) return pid;
    } catch {
      // gone, or not ours to read
    }
  }
  return null;
}

const rssKiB = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);

before(async () => {
  server = createServer((req, res) => {
    const m = /^\/besar\/(\d+)$/.exec(req.url);
    const body = m && bodies.get(Number(m[1]));
    if (!body) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': 'application/octet-stream', 'content-length': body.length });
    res.end(body);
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
 * way `how` says, and gives its length and SHA-256 (or the failure).
 */
function fetchInPage(url, how, pauseMs = 0) {
  return driver.executeAsync(
    `const [url, how, pauseMs, done] = arguments;
     // The bridge module is the one the shared core loads on demand.
     const core = document.querySelector('link[rel="modulepreload"][href*="/pil-"]').href;
     const hex = (b) => [...new Uint8Array(b)].map((x) => x.toString(16).padStart(2, '0')).join('');
     (async () => {
       const name = /jembatan-http-[\\w-]+\\.js/.exec(await (await window.fetch(core)).text())[0];
       const { fetch } = await import(new URL(name, core).href);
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
           if (pauseMs) await new Promise((r) => setTimeout(r, pauseMs));
         }
         const all = new Uint8Array(length);
         let at = 0;
         for (const p of parts) { all.set(p, at); at += p.length; }
         buffer = all.buffer;
       }
       return { length: buffer.byteLength, digest: hex(await crypto.subtle.digest('SHA-256', buffer)) };
     })().then(done, (e) => done({ error: String(e && e.message || e) }));`,
    [url, how, pauseMs],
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
  const pid = await waitFor(() => programPid(), 5000, "the program's process");
  const before = rssKiB(pid);
  let most = before;
  const sampler = setInterval(() => {
    most = Math.max(most, rssKiB(pid));
  }, 20);
  try {
    const got = await fetchInPage(`${origin}/besar/25`, 'reader', 5);
    assert.deepEqual(got, { length: 25 * MiB, digest: digest(bodies.get(25)) });
  } finally {
    clearInterval(sampler);
  }
  // The page's own copy lives in the web process; the shell keeps at most
  // about a megabyte of unread body, far below the 25 MiB answer.
  assert.ok(most - before < 12 * 1024, `the shell grew by ${most - before} KiB`);
});
