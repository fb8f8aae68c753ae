// The update commands in the real program: checks against a loopback
// download site, and an installation of a package signed with another key
// than the program's own, which is refused and starts nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { createHash, generateKeyPairSync, randomBytes, sign } from 'node:crypto';
import { mkdirSync, writeFileSync, existsSync, readdirSync, chmodSync } from 'node:fs';
import { join } from 'node:path';
import { startDisplay, openProgram, invokeFromPage, startEndlessRedirects, waitFor } from './harness.mjs';

let display;
let driver;
let server;
let origin;
let endless;
const received = [];

const NOTES = 'Perbaikan cetak struk.\nPemindai lebih cepat.';
// A Windows Installer package as far as its first bytes go.
const PACKAGE = Buffer.concat([Buffer.from('d0cf11e0a1b11ae1', 'hex'), Buffer.alloc(4096, 7)]);

/** The Base64 text of a minisign signature file over `data`, from a fresh key pair. */
function minisignWithFreshKey(data) {
  const { privateKey } = generateKeyPairSync('ed25519');
  const keyId = randomBytes(8);
  const hash = createHash('blake2b512').update(data).digest();
  const signature = sign(null, hash, privateKey);
  const trusted = 'timestamp:1700000000\tfile:Lintara_0.8.0_x64_en-US.msi';
  const global = sign(null, Buffer.concat([signature, Buffer.from(trusted)]), privateKey);
  const text =
    'untrusted comment: signature from minisign secret key\n' +
    Buffer.concat([Buffer.from('ED'), keyId, signature]).toString('base64') +
    `\ntrusted comment: ${trusted}\n` +
    global.toString('base64') +
    '\n';
  return Buffer.from(text).toString('base64');
}

const started = () => (existsSync(join(display.dir, 'msiexec.txt')) ? 'started' : '');

before(async () => {
  const signature = minisignWithFreshKey(PACKAGE);
  server = createServer((req, res) => {
    received.push({ method: req.method, url: req.url, headers: req.headers });
    // The manifest, and the same one behind the endless redirects, its package behind them too.
    const site = { '/unduh/pembaruan-windows.json': origin, '/alih/unduh/pembaruan-windows.json': endless.origin };
    if (site[req.url]) {
      res.writeHead(200, { 'content-type': 'application/json' });
      res.end(
        JSON.stringify({
          version: 'v0.8.0',
          notes: NOTES,
          pub_date: '2024-05-01T08:00:00Z',
          platforms: {
            'windows-x86_64-nsis': { url: `${site[req.url]}/paket/Lintara_0.8.0_x64_en-US.msi`, signature },
          },
        }),
      );
      return;
    }
    if (req.url === '/paket/Lintara_0.8.0_x64_en-US.msi') {
      res.writeHead(200, { 'content-type': 'application/octet-stream' });
      res.end(PACKAGE);
      return;
    }
    res.writeHead(404);
    res.end();
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  origin = `http://127.0.0.1:${server.address().port}`;
  endless = await startEndlessRedirects((path) =>
    path === '/unduh/pembaruan-windows.json' ? `${origin}/alih${path}` : `${origin}${path}`,
  );

  display = await startDisplay();
  // A stand-in installer that records being started, and a temporary
  // directory of the program's own to look into.
  const bin = join(display.dir, 'bin');
  mkdirSync(bin);
  writeFileSync(join(bin, 'msiexec.exe'), `#!/bin/sh\nprintf '%s\\n' "$*" >> '${join(display.dir, 'msiexec.txt')}'\n`);
  chmodSync(join(bin, 'msiexec.exe'), 0o755);
  display.env.PATH = `${bin}:${display.env.PATH}`;
  delete display.env.SYSTEMROOT;
  display.env.TMPDIR = join(display.dir, 'tmp');
  mkdirSync(display.env.TMPDIR);
  driver = await openProgram(display);
});

after(async () => {
  await driver?.stop();
  await display?.stop();
  server?.close();
  endless?.stop();
});

test('right after start there is no update to install', async () => {
  assert.deepEqual(await invokeFromPage(driver, 'pasang_pembaruan', {}), {
    ok: false,
    error: 'Belum ada pembaruan. Periksa lagi.',
    type: 'string',
  });
});

test('a check against the download site answers the newer version and its notes', async () => {
  const answer = await invokeFromPage(driver, 'cek_pembaruan', { server: `${origin}/kasir/?cabang=2#atas` });
  assert.equal(answer.ok, true, JSON.stringify(answer));
  assert.deepEqual(Object.keys(answer.value), ['versi', 'catatan']);
  assert.deepEqual(answer.value, { versi: '0.8.0', catatan: NOTES });
  const manifest = received.filter((r) => r.url === '/unduh/pembaruan-windows.json');
  assert.equal(manifest.length, 1);
  assert.equal(manifest[0].method, 'GET');
  assert.equal(manifest[0].headers.accept, 'application/json');
  assert.match(manifest[0].headers['user-agent'], /^lintara-pembaruan\/0\.7\.7$/);
});

test('a package signed with another key than the built-in one is refused and nothing starts', async () => {
  const answer = await invokeFromPage(driver, 'pasang_pembaruan', {});
  assert.deepEqual(answer, {
    ok: false,
    error: 'Pembaruan gagal dipasang: The signature was created with a different key than the one provided',
    type: 'string',
  });
  const downloads = received.filter((r) => r.url.startsWith('/paket/'));
  assert.equal(downloads.length, 1);
  assert.equal(downloads[0].headers.accept, 'application/octet-stream');
  assert.equal(started(), '');
  assert.deepEqual(readdirSync(display.env.TMPDIR), []);
  // The program goes on, its window still there.
  assert.equal(await driver.title(), 'Kasir');
  assert.deepEqual(await invokeFromPage(driver, 'plugin:app|version', {}), { ok: true, value: '0.7.7' });
});

test('the site address is read as a browser reads it', async () => {
  const port = server.address().port;
  const before = received.length;
  const forms = [`http:127.0.0.1:${port}`, `http:\\\\127.0.0.1:${port}\\situs`, `http://127.0.0.1.:${port}/`];
  for (const address of forms) {
    const answer = await invokeFromPage(driver, 'cek_pembaruan', { server: address });
    assert.deepEqual(answer, { ok: true, value: { versi: '0.8.0', catatan: NOTES } }, address);
  }
  assert.deepEqual(
    received.slice(before).map((r) => [r.url, r.headers.host]),
    Array(forms.length).fill(['/unduh/pembaruan-windows.json', `127.0.0.1:${port}`]),
  );
  // Another scheme is an absolute URL too; the checker is what refuses it.
  assert.deepEqual(await invokeFromPage(driver, 'cek_pembaruan', { server: 'foo://toko/' }), {
    ok: false,
    error:
      'Pemeriksa pembaruan tidak bisa disiapkan: the update address must use http or https: ' +
      'foo://toko/unduh/pembaruan-windows.json',
    type: 'string',
  });
});

test('redirects whose bodies go on are followed once their head is in: the manifest at once, then the whole package', async () => {
  const begun = Date.now();
  const answer = await invokeFromPage(driver, 'cek_pembaruan', { server: endless.origin });
  const took = Date.now() - begun;
  assert.deepEqual(answer, { ok: true, value: { versi: '0.8.0', catatan: NOTES } });
  assert.ok(took < 1000, `the check took ${took} ms`);

  const downloads = received.filter((r) => r.url.startsWith('/paket/')).length;
  // The package arrives whole: its signature is checked (and refused, as the
  // program's own key signed nothing), so nothing starts.
  assert.deepEqual(await invokeFromPage(driver, 'pasang_pembaruan', {}), {
    ok: false,
    error: 'Pembaruan gagal dipasang: The signature was created with a different key than the one provided',
    type: 'string',
  });
  assert.equal(received.filter((r) => r.url.startsWith('/paket/')).length, downloads + 1);
  assert.equal(started(), '');
  assert.deepEqual(endless.requests, ['/unduh/pembaruan-windows.json', '/paket/Lintara_0.8.0_x64_en-US.msi']);
  await waitFor(() => endless.closed() === 2, 5000, "the redirects' connections to be closed");
});
