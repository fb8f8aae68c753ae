// The real program in a real window: size, title, carried pages, the
// content-security policy, the command bridge and kept local storage.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { startDisplay, openProgram, waitFor, x, invokeFromPage, sessionEnv, PROGRAM } from './harness.mjs';

// The built-in store-server address of a default build.
const STORE_PORT = 8080;

let display;
let driver;

before(async () => {
  display = await startDisplay();
  driver = await openProgram(display);
});

after(async () => {
  await driver?.stop();
  await display?.stop();
});

async function windowId() {
  return waitFor(async () => (await x(display, 'xdotool', ['search', '--name', '^Kasir$'])).trim().split('\n')[0], 10000, 'window');
}

async function geometry(id) {
  const out = await x(display, 'xwininfo', ['-id', id]);
  const width = Number(/Width: (\d+)/.exec(out)[1]);
  const height = Number(/Height: (\d+)/.exec(out)[1]);
  return { width, height };
}

test('the window opens maximized on the cashier page of the carried files', async () => {
  const id = await windowId();
  const state = await x(display, 'xprop', ['-id', id, '_NET_WM_STATE']);
  assert.match(state, /_NET_WM_STATE_MAXIMIZED_VERT/);
  assert.match(state, /_NET_WM_STATE_MAXIMIZED_HORZ/);
  assert.equal(await driver.currentUrl(), 'lintara://localhost/index.html');
  const boot = await driver.execute(`return document.querySelector('.boot-box').textContent.replace(/\\s+/g, ' ').trim()`);
  assert.equal(boot, 'Memuat… Menghubungi server toko.');
  const icon = await x(display, 'xprop', ['-id', id, '_NET_WM_ICON']);
  assert.match(icon, /Icon \(32 x 32\)/);
});

test('restored it is 1366 by 800 and cannot be made smaller than 1024 by 640', async () => {
  const id = await windowId();
  await x(display, 'wmctrl', ['-i', '-r', id, '-b', 'remove,maximized_vert,maximized_horz']);
  await waitFor(async () => (await geometry(id)).width === 1366, 5000, 'restored width');
  assert.deepEqual(await geometry(id), { width: 1366, height: 800 });
  const hints = await x(display, 'xprop', ['-id', id, 'WM_NORMAL_HINTS']);
  assert.match(hints, /minimum size: 1024 by 640/);
  await x(display, 'xdotool', ['windowsize', id, '500', '300']);
  await new Promise((r) => setTimeout(r, 500));
  const small = await geometry(id);
  assert.ok(small.width >= 1024 && small.height >= 640, JSON.stringify(small));
  await x(display, 'wmctrl', ['-i', '-r', id, '-b', 'add,maximized_vert,maximized_horz']);
});

test('modules from /assets/ run while an inline script is refused by the policy', async () => {
  assert.equal(await driver.execute(`return document.documentElement.dataset.versi`), '0.7.7');
  const result = await driver.executeAsync(`const done = arguments[0];
    let violation = null;
    document.addEventListener('securitypolicyviolation', (e) => { violation = e.violatedDirective; });
    const s = document.createElement('script');
    s.textContent = 'window.__inline = 1';
    document.head.append(s);
    setTimeout(() => done({ ran: window.__inline === 1, violation }), 200);`);
  assert.equal(result.ran, false);
  assert.match(String(result.violation), /script-src/);
});

test('a page call of an unknown command is rejected with a plain string', async () => {
  const answer = await invokeFromPage(driver, 'nope', {});
  assert.deepEqual(answer, { ok: false, error: 'Command nope not found', type: 'string' });
});

test('the flag that tells the page it runs inside the shell is set', async () => {
  assert.equal(await driver.execute(`return globalThis.isLintara === true`), true);
});

test('the program\'s origin is a secure context with random UUIDs, Web Locks and per-tab storage', async () => {
  const seen = await driver.executeAsync(`const done = arguments[0];
    sessionStorage.setItem('qjt-pesan-masuk', 'x');
    navigator.locks.request('uji', async () => 'dikunci').then((held) => done({
      secure: isSecureContext,
      uuid: /^[0-9a-f-]{36}$/.test(crypto.randomUUID()),
      held,
      session: sessionStorage.getItem('qjt-pesan-masuk'),
    }), (e) => done({ error: String(e) }));`);
  assert.deepEqual(seen, { secure: true, uuid: true, held: 'dikunci', session: 'x' });
});

test('local storage survives a restart of the program', async () => {
  await driver.execute(`localStorage.setItem('qjt-uji', 'tersimpan')`);
  await driver.close();
  await driver.open();
  await waitFor(async () => (await driver.title()) === 'Kasir', 15000, 'the cashier page again');
  assert.equal(await driver.execute(`return localStorage.getItem('qjt-uji')`), 'tersimpan');
});

/** Starts the program as `command` (the program itself unless given) does; gives how it ended. */
function runProgram(env, ms = 15000, command = [PROGRAM]) {
  return new Promise((resolve, reject) => {
    const child = spawn(command[0], command.slice(1), { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (d) => (stderr += d));
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error('program did not end'));
    }, ms);
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      resolve({ code: code ?? signal, stderr });
    });
  });
}

test("started as a shop's PC starts it, the cashier page loads and asks the store server, and closing the window ends it with status 0", async () => {
  await driver.close();
  const requests = [];
  const store = createServer((req, res) => {
    requests.push({ url: req.url, agent: req.headers['user-agent'], client: req.headers['x-client'] });
    res.writeHead(200, { 'content-type': 'application/json' }).end('{"ok":true}');
  });
  await new Promise((ok, fail) => {
    store.once('error', (e) => fail(new Error(`the store-server double needs 127.0.0.1:${STORE_PORT}: ${e.message}`)));
    store.listen(STORE_PORT, '127.0.0.1', ok);
  });
  try {
    // In a session of its own, as a desktop session gives its programs one.
    const ended = runProgram(sessionEnv(display), 60000, ['dbus-run-session', '--', PROGRAM]);
    const id = await windowId();
    const health = await waitFor(() => requests.find((r) => r.url === '/api/v1/health'), 30000, "the cashier page's health check");
    assert.match(health.agent, /AppleWebKit\/[\d.]+ \(KHTML, like Gecko\)/);
    assert.equal(health.client, 'windows/0.7.7');
    await x(display, 'wmctrl', ['-i', '-c', id]);
    const { code, stderr } = await ended;
    assert.equal(code, 0, stderr);
  } finally {
    store.close();
  }
});

test('without a display the program ends with status 101 and says why', async () => {
  for (const [what, DISPLAY] of [['no DISPLAY', undefined], ['a display that is not there', ':9999']]) {
    const { code, stderr } = await runProgram(sessionEnv(display, { DISPLAY }));
    assert.equal(code, 101, `${what}: ${stderr}`);
    assert.match(stderr, /^aplikasi kasir gagal dijalankan: /m, what);
  }
});
