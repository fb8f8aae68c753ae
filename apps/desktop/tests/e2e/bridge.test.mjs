// The shell's services as a page sees them: the application version, the
// HTTP bridge to a loopback server, the link opener, and the gate that
// refuses every call from a page that is not the program's own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { mkdirSync, writeFileSync, readFileSync, existsSync, chmodSync } from 'node:fs';
import { join } from 'node:path';
import { startDisplay, openProgram, waitFor, invokeFromPage } from './harness.mjs';

let display;
let driver;
let server;
let origin;
const received = [];
const opened = () => (existsSync(join(display.dir, 'opened.txt')) ? readFileSync(join(display.dir, 'opened.txt'), 'utf8') : '');

before(async () => {
  server = createServer((req, res) => {
    let body = '';
    req.on('data', (d) => (body += d));
    req.on('end', () => {
      received.push({ method: req.method, url: req.url, headers: req.headers, body });
      if (req.url === '/remote.html') {
        res.writeHead(200, { 'content-type': 'text/html' });
        res.end('<!doctype html><title>remote</title><iframe id="f" src="lintara://localhost/index.html"></iframe>');
        return;
      }
      res.writeHead(201, { 'content-type': 'application/json', 'x-jawab': 'ya' });
      res.end(JSON.stringify({ ok: true, echo: body }));
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  origin = `http://127.0.0.1:${server.address().port}`;

  display = await startDisplay();
  // A stand-in for the system's default handler that records what it was given.
  const bin = join(display.dir, 'bin');
  mkdirSync(bin);
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$*" >> '${join(display.dir, 'opened.txt')}'\n`);
  chmodSync(join(bin, 'xdg-open'), 0o755);
  display.env.PATH = `${bin}:${display.env.PATH}`;
  driver = await openProgram(display);
});

after(async () => {
  await driver?.stop();
  await display?.stop();
  server?.close();
});

const b64 = (text) => Buffer.from(text).toString('base64');

/**
 * Sends the command bridge's page event with `detail` ("<id> <call>") and
 * gives the relay's answer "<id> 1<JSON>" or "<id> 0<message>" as {ok, value}.
 */
const callEvent = (detail) =>
  driver.executeAsync(`const [detail, done] = arguments;
    const id = detail.slice(0, detail.indexOf(' '));
    document.addEventListener('lintara:answer', (e) => {
      const m = String(e.detail);
      if (m.startsWith(id + ' ')) done({ ok: m.charAt(id.length + 1) === '1', value: m.slice(id.length + 2) });
    });
    document.dispatchEvent(new CustomEvent('lintara:call', { detail }));`, [detail]);

test('the application version reads 0.7.7', async () => {
  assert.deepEqual(await invokeFromPage(driver, 'plugin:app|version', {}), { ok: true, value: '0.7.7' });
});

test('a request through the HTTP bridge reaches the loopback server with its headers both ways, and the web view\'s user agent', async () => {
  const rid = await invokeFromPage(driver, 'plugin:http|fetch', {
    clientConfig: {
      method: 'POST',
      url: `${origin}/api/v1/uji?x=1`,
      headers: [['content-type', 'application/json'], ['x-client', 'windows/0.7.7']],
      data: b64('{"a":1}'),
    },
  });
  assert.equal(rid.ok, true, JSON.stringify(rid));
  const head = await invokeFromPage(driver, 'plugin:http|fetch_send', { rid: rid.value });
  assert.equal(head.ok, true, JSON.stringify(head));
  assert.equal(head.value.status, 201);
  assert.equal(head.value.statusText, 'Created');
  assert.ok(head.value.headers.some(([k, v]) => k.toLowerCase() === 'x-jawab' && v === 'ya'));
  let text = '';
  for (let i = 0; i < 20; i++) {
    const part = await invokeFromPage(driver, 'plugin:http|fetch_read_body', { rid: rid.value });
    assert.equal(part.ok, true, JSON.stringify(part));
    text += Buffer.from(part.value.data, 'base64').toString();
    if (part.value.done) break;
  }
  assert.deepEqual(JSON.parse(text), { ok: true, echo: '{"a":1}' });
  const got = received.find((r) => r.url === '/api/v1/uji?x=1');
  assert.equal(got.method, 'POST');
  assert.equal(got.headers['x-client'], 'windows/0.7.7');
  assert.equal(got.headers['user-agent'], await driver.execute('return navigator.userAgent'));
  assert.equal(got.body, '{"a":1}');
});

test('the link opener refuses a file address and opens nothing', async () => {
  const answer = await invokeFromPage(driver, 'plugin:opener|open_url', { url: 'file:///etc/passwd' });
  assert.deepEqual(answer, { ok: false, error: 'Not allowed to open url file:///etc/passwd', type: 'string' });
  const allowed = await invokeFromPage(driver, 'plugin:opener|open_url', { url: 'https://example.com/bantuan' });
  assert.deepEqual(allowed, { ok: true, value: null });
  await waitFor(() => opened().includes('https://example.com/bantuan'), 5000, 'the allowed address to be opened');
  assert.doesNotMatch(opened(), /file:/);
});

test('a command the program does not grant is refused naming it', async () => {
  const answer = await invokeFromPage(driver, 'plugin:window|close', {});
  assert.deepEqual(answer, { ok: false, error: 'Command plugin:window|close not allowed by ACL', type: 'string' });
});

test('a message is read whole: a NUL inside it does not cut it to the call before it', async () => {
  // The call event itself, with details the page script would never send.
  const call = JSON.stringify({ cmd: 'plugin:app|version', args: {} });
  const print = JSON.stringify({ cmd: 'cetak_raw', args: { printer: 'uji', data: null }, bytes: ['/data'] });
  const refused = { ok: false, value: 'invalid message to the command bridge' };
  const cases = [
    ['the call alone', call, { ok: true, value: '"0.7.7"' }],
    ['the call, a NUL and more', `${call}\u0000sampah`, refused],
    ['the same without the NUL', `${call}sampah`, refused],
    ['a NUL, then a line of Base64', `${call}\u0000\nQUJD`, refused],
    ['a NUL, then a second call', `${call}\u0000\n${print}`, refused],
    ['a call with bytes, a NUL inside its Base64', `${print}\nQU\u0000JD`, refused],
  ];
  for (const [i, [name, text, want]] of cases.entries()) {
    assert.deepEqual(await callEvent(`nul${i} ${text}`), want, name);
  }
});

test('a remote page is refused every command, also when its message claims the program\'s origin', async () => {
  await driver.navigate(`${origin}/remote.html`);
  await waitFor(async () => (await driver.title()) === 'remote', 10000, 'the remote page');
  assert.equal(await driver.execute(`return typeof (window.webkit && window.webkit.messageHandlers)`), 'undefined');
  const direct = await invokeFromPage(driver, 'cetak_raw', { printer: 'uji', data: [65] });
  assert.deepEqual(direct, { ok: false, error: 'Command cetak_raw not allowed by ACL', type: 'string' });
  // The relay puts its own frame's address and a line feed before the call, so neither an
  // address in the call nor one on a line of its own stands in for it.
  const call = JSON.stringify({ cmd: 'plugin:app|version', args: {}, href: 'lintara://localhost/index.html' });
  assert.deepEqual(await callEvent(`palsu ${call}`), { ok: false, value: 'Command plugin:app|version not allowed by ACL' });
  assert.deepEqual(await callEvent(`palsu2 lintara://localhost/index.html\n${call}`), {
    ok: false,
    value: 'invalid message to the command bridge',
  });
  // The program's pages cannot be framed by a remote page.
  const framed = await driver.execute(`try { return document.getElementById('f').contentDocument === null ||
      document.getElementById('f').contentDocument.title !== 'Kasir'; } catch (e) { return true; }`);
  assert.equal(framed, true);
});

test('a remote frame inside the program\'s page is not loaded', async () => {
  await driver.navigate('lintara://localhost/index.html');
  await waitFor(async () => (await driver.title()) === 'Kasir', 10000, 'the cashier page');
  const before = received.length;
  await driver.executeAsync(`const done = arguments[1];
    const f = document.createElement('iframe');
    f.src = arguments[0] + '/api/v1/bingkai';
    document.body.append(f);
    setTimeout(done, 500);`, [origin]);
  assert.equal(received.slice(before).some((r) => r.url === '/api/v1/bingkai'), false);
});
