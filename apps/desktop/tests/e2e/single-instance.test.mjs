// Starting the program while it runs: the second start hands over to the
// running instance and ends with status 0, the running window comes back
// restored and in front, and once it has ended the next start runs again.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startDisplay, waitFor, x, sessionEnv, PROGRAM } from './harness.mjs';

const SOCKET = 'id.pos-nuvaro.kasir.sock';

let display;
let env;
let running;
const others = [];

/** Starts the program; `ended` settles with its status and standard error. */
function start(args = [], environment = env) {
  const child = spawn(PROGRAM, args, { env: environment, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  const ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal, stderr })));
  return { child, ended };
}

async function kasirWindows() {
  const out = await x(display, 'xdotool', ['search', '--name', '^Kasir$']).catch(() => '');
  return out.split('\n').filter(Boolean);
}

/** The one window of the running instance, once it is there. */
async function theWindow() {
  const ids = await waitFor(async () => {
    const found = await kasirWindows();
    return found.length > 0 && found;
  }, 20000, 'the window "Kasir"');
  assert.equal(ids.length, 1, `windows: ${ids}`);
  return ids[0];
}

async function startRunning() {
  running = start();
  return theWindow();
}

/**
 * A second start: it must end by itself within 15 s, and while it runs the
 * display never shows more than one window "Kasir".
 */
async function secondStart(args = [], environment = env) {
  const second = start(args, environment);
  let most = 0;
  let done = false;
  const timer = setTimeout(() => second.child.kill('SIGKILL'), 15000);
  const result = second.ended.finally(() => {
    done = true;
    clearTimeout(timer);
  });
  while (!done) {
    most = Math.max(most, (await kasirWindows()).length);
    await new Promise((r) => setTimeout(r, 50));
  }
  const ended = await result;
  assert.equal(ended.signal, null, 'the second start did not end by itself');
  return { ...ended, most };
}

async function activeWindow() {
  return (await x(display, 'xdotool', ['getactivewindow'])).trim();
}

/** Whether `id` is the topmost of the window manager's managed windows. */
async function onTop(id) {
  const out = await x(display, 'xprop', ['-root', '_NET_CLIENT_LIST_STACKING']);
  const ids = out.split('#')[1].split(',').map((s) => Number(s.trim()));
  return ids.at(-1) === Number(id);
}

async function hidden(id) {
  const state = await x(display, 'xprop', ['-id', id, '_NET_WM_STATE', 'WM_STATE']);
  return /_NET_WM_STATE_HIDDEN/.test(state) || /window state: Iconic/.test(state);
}

before(async () => {
  display = await startDisplay();
  // Any address or file the running instance hands to the system is noted here.
  const bin = join(display.dir, 'bin');
  mkdirSync(bin);
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\necho "$@" >> ${join(display.dir, 'opened')}\n`, { mode: 0o755 });
  env = { ...display.env, PATH: `${bin}:${process.env.PATH}` };
});

after(async () => {
  for (const p of [running, ...others]) p?.child.kill('SIGKILL');
  await display?.stop();
});

test('a second start ends with status 0, says nothing and opens no second window', async () => {
  const id = await startRunning();
  const second = await secondStart();
  assert.deepEqual(second, { code: 0, signal: null, stderr: '', most: 1 });
  assert.deepEqual(await kasirWindows(), [id]);
  assert.equal(running.child.exitCode, null, 'the running instance still runs');
});

test('a second start while the window is minimized restores it with the focus', async () => {
  const id = await theWindow();
  await x(display, 'xdotool', ['windowminimize', id]);
  await waitFor(() => hidden(id), 5000, 'the window minimized');
  const second = await secondStart();
  assert.equal(second.code, 0);
  assert.equal(second.most, 1);
  await waitFor(async () => !(await hidden(id)), 5000, 'the window restored');
  await waitFor(async () => (await activeWindow()) === id, 5000, 'the focus on the window');
});

test('a second start without a display still hands over and restores the window', async () => {
  const id = await theWindow();
  await x(display, 'xdotool', ['windowminimize', id]);
  await waitFor(() => hidden(id), 5000, 'the window minimized');
  // Nothing of the tests' own settings either, as from a shop's terminal.
  const second = await secondStart([], sessionEnv(display, { DISPLAY: undefined }));
  assert.deepEqual(second, { code: 0, signal: null, stderr: '', most: 1 });
  await waitFor(async () => !(await hidden(id)), 5000, 'the window restored');
  await waitFor(async () => (await activeWindow()) === id, 5000, 'the focus on the window');
});

test('a second start while another window is in front brings the window to the front with the focus', async () => {
  const id = await theWindow();
  const front = spawn('xmessage', ['-title', 'Di depan', '-geometry', '1920x1080+0+0', 'di depan'], {
    env,
    stdio: 'ignore',
  });
  others.push({ child: front });
  const frontId = await waitFor(
    async () => (await x(display, 'xdotool', ['search', '--name', '^Di depan$']).catch(() => '')).trim(),
    10000,
    'the other window',
  );
  await waitFor(async () => (await activeWindow()) === frontId && (await onTop(frontId)), 5000, 'the other window in front');

  const second = await secondStart();
  assert.equal(second.code, 0);
  await waitFor(async () => (await activeWindow()) === id, 5000, 'the focus on the window');
  await waitFor(() => onTop(id), 5000, 'the window on top');
  front.kill();
});

test('a second start with arguments changes nothing and opens nothing', async () => {
  const id = await theWindow();
  const cases = [
    ['https://toko.example/struk'],
    ['/tmp/tidak-ada.txt'],
    ['--automation', 'mailto:kasir@toko.example', ''],
  ];
  for (const args of cases) {
    const second = await secondStart(args);
    assert.deepEqual(second, { code: 0, signal: null, stderr: '', most: 1 }, JSON.stringify(args));
  }
  await new Promise((r) => setTimeout(r, 1000));
  assert.deepEqual(await kasirWindows(), [id]);
  assert.equal(running.child.exitCode, null);
  assert.equal(existsSync(join(display.dir, 'opened')), false, 'something was handed to the system');
});

test('after the window is closed the next start becomes the running instance', async () => {
  const id = await theWindow();
  await x(display, 'wmctrl', ['-i', '-c', id]);
  const ended = await Promise.race([running.ended, new Promise((r) => setTimeout(() => r({ code: 'timeout' }), 15000))]);
  assert.equal(ended.code, 0);
  assert.equal(existsSync(join(env.XDG_RUNTIME_DIR, SOCKET)), false, 'the socket was left behind');

  const next = await startRunning();
  assert.match(await x(display, 'xprop', ['-id', next, '_NET_WM_PID']), new RegExp(`= ${running.child.pid}\n`));
  assert.equal((await secondStart()).code, 0);
  assert.equal(running.child.exitCode, null);
});

test('after a crash the stale socket is replaced and the next start runs', async () => {
  running.child.kill('SIGKILL');
  await running.ended;
  await waitFor(async () => (await kasirWindows()).length === 0, 10000, 'the window gone');
  assert.equal(existsSync(join(env.XDG_RUNTIME_DIR, SOCKET)), true, 'the crash left its socket');

  const next = await startRunning();
  assert.match(await x(display, 'xprop', ['-id', next, '_NET_WM_PID']), new RegExp(`= ${running.child.pid}\n`));
  const second = await secondStart();
  assert.equal(second.code, 0);
  assert.equal(second.most, 1);
});
