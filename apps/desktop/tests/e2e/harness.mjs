// Starts the built program in a real window under Xvfb with a window
// manager, and speaks WebDriver to WebKitWebDriver, which starts the program.
import { spawn, execFile } from 'node:child_process';
import { mkdtempSync, rmSync, openSync, existsSync, readdirSync, readFileSync, readlinkSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createServer } from 'node:net';
import { promisify } from 'node:util';

const run = promisify(execFile);

export const PROGRAM = resolve(
  process.env.LINTARA_PROGRAM ?? new URL('../../build/lintara-windows', import.meta.url).pathname,
);

/** The program's UI process on `display`, or null. */
export function programPid(display) {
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

const SANITIZER_OPTIONS = ['ASAN_OPTIONS', 'UBSAN_OPTIONS'].filter((name) => process.env[name] !== undefined);

/**
 * With sanitizer options in the tests' environment (the sanitized
 * program's run), checks that the program on `display` got them: a report
 * the program writes elsewhere, or not at all, would go unnoticed.
 */
export async function checkSanitizerOptions(display) {
  if (SANITIZER_OPTIONS.length === 0) return;
  const pid = await waitFor(() => programPid(display), 5000, "the program's process");
  const environ = readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0');
  for (const name of SANITIZER_OPTIONS) {
    if (!environ.includes(`${name}=${process.env[name]}`)) throw new Error(`the program has no ${name}=${process.env[name]}`);
  }
}

/** Waits until `check` gives a truthy value, at most `ms` milliseconds. */
export async function waitFor(check, ms = 10000, what = 'condition') {
  const end = Date.now() + ms;
  let last;
  for (;;) {
    try {
      last = await check();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}: ${last}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

export async function freePort() {
  return new Promise((res, rej) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => res(port));
    });
    s.on('error', rej);
  });
}

/** A private X server with openbox; `env` is what programs on it need. */
export async function startDisplay() {
  const dir = mkdtempSync(join(tmpdir(), 'lintara-x-'));
  const xvfb = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'pipe', openSync(join(dir, 'xvfb.log'), 'w')],
  });
  const display = await new Promise((res, rej) => {
    let text = '';
    const timer = setTimeout(() => rej(new Error('Xvfb did not report a display')), 10000);
    xvfb.stdout.on('data', (d) => {
      text += d;
      if (text.includes('\n')) {
        clearTimeout(timer);
        res(':' + text.trim());
      }
    });
    xvfb.on('exit', (code) => rej(new Error(`Xvfb ended with ${code}`)));
  });
  const home = join(dir, 'home');
  const env = {
    ...process.env,
    DISPLAY: display,
    HOME: home,
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_RUNTIME_DIR: join(dir, 'run'),
    NO_AT_BRIDGE: '1',
    WEBKIT_DISABLE_COMPOSITING_MODE: '1',
    LIBGL_ALWAYS_SOFTWARE: '1',
  };
  await run('mkdir', ['-p', env.XDG_RUNTIME_DIR, env.XDG_DATA_HOME]);
  await run('chmod', ['700', env.XDG_RUNTIME_DIR]);
  // The window manager, once it has taken the display; an openbox that ends
  // before that is started again, and a display that gets none is taken down
  // so that nothing is left running.
  let wm;
  const tries = [];
  for (let attempt = 1; !wm; attempt++) {
    const started = spawn('openbox', ['--sm-disable'], {
      env,
      stdio: ['ignore', 'ignore', openSync(join(dir, 'wm.log'), 'a')],
    });
    const ended = new Promise((r) => started.once('exit', (code, signal) => r(`ended with ${code ?? signal}`)));
    const ready = waitFor(async () => (await run('wmctrl', ['-m'], { env })).stdout.includes('Openbox'), 10000, 'openbox')
      .then(() => null, (e) => e.message);
    const failure = await Promise.race([ready, ended]);
    if (failure === null) {
      wm = started;
    } else {
      started.kill();
      tries.push(`try ${attempt}: ${failure}`);
      if (attempt === 3) {
        xvfb.kill();
        rmSync(dir, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
        throw new Error(`openbox did not start on ${display}: ${tries.join('; ')}`);
      }
    }
  }
  return {
    env,
    dir,
    /** Ends the X server alone, as the end of a desktop session does. */
    endServer() {
      if (xvfb.exitCode !== null || xvfb.signalCode !== null) return Promise.resolve();
      const ended = new Promise((r) => xvfb.once('exit', r));
      xvfb.kill();
      return ended;
    },
    async stop() {
      const ended = (p) => (p.exitCode !== null || p.signalCode !== null ? null : new Promise((r) => p.once('exit', r)));
      const exits = [ended(wm), ended(xvfb)];
      wm.kill();
      xvfb.kill();
      await Promise.race([Promise.all(exits), new Promise((r) => setTimeout(r, 5000))]);
      // A program that is still ending may write into its home meanwhile.
      rmSync(dir, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    },
  };
}

/**
 * The environment a shop's PC starts the program with on `display`: what
 * a desktop session sets (the display, the home, the session's runtime
 * folder, the search path, the user and the language) and nothing of the
 * tests' own, such as the settings that `startDisplay` gives programs for
 * speed under Xvfb; `changes` add or (as undefined) take away variables.
 * Sanitizer options, which only say where reports go, are kept.
 */
export function sessionEnv(display, changes = {}) {
  const env = {};
  for (const name of ['DISPLAY', 'HOME', 'XDG_RUNTIME_DIR', 'PATH', 'USER', 'LOGNAME', 'LANG', ...SANITIZER_OPTIONS]) {
    const value = display.env[name];
    if (value !== undefined) env[name] = value;
  }
  for (const [name, value] of Object.entries(changes)) {
    if (value === undefined) delete env[name];
    else env[name] = value;
  }
  return env;
}

/** Runs an X tool on the display and gives its standard output. */
export async function x(display, tool, args) {
  return (await run(tool, args, { env: display.env })).stdout;
}

/**
 * Where the program that WebKitWebDriver started with the process id `pid`
 * takes automation sessions ("host:port"), for a WebDriver that attaches.
 */
export function automationTarget(pid) {
  const environ = readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0');
  const entry = environ.find((e) => e.startsWith('WEBKIT_INSPECTOR_SERVER='));
  if (!entry) throw new Error(`the program ${pid} takes no automation sessions`);
  return entry.slice('WEBKIT_INSPECTOR_SERVER='.length);
}

export class WebDriver {
  /**
   * Sessions start `binary` with `args` (the program, for automation, by
   * default); with `target` (see automationTarget) they attach to the
   * program that runs there instead.
   */
  constructor(display, binary = PROGRAM, args = ['--automation'], target = undefined) {
    this.display = display;
    this.binary = binary;
    this.args = args;
    this.target = target;
  }

  async start() {
    this.port = await freePort();
    const options = this.target ? [`--target=${this.target}`] : [];
    this.proc = spawn('WebKitWebDriver', [`--port=${this.port}`, ...options], {
      env: this.display.env,
      stdio: ['ignore', 'ignore', openSync(join(this.display.dir, 'webdriver.log'), 'a')],
    });
    await waitFor(async () => (await fetch(this.url('/status'))).ok, 10000, 'WebKitWebDriver');
  }

  url(path) {
    return `http://127.0.0.1:${this.port}${path}`;
  }

  async send(method, path, body, ms = 30000) {
    const signal = AbortSignal.timeout(ms);
    const res = await fetch(this.url(path), {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal,
    });
    const answer = await res.json();
    if (!res.ok) throw new Error(`${method} ${path}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  }

  /** Starts the binary, or attaches to the target, through a new session. */
  async open() {
    const capabilities = this.target
      ? {}
      : { alwaysMatch: { 'webkitgtk:browserOptions': { binary: this.binary, args: this.args } } };
    const value = await this.send('POST', '/session', { capabilities });
    this.session = value.sessionId;
    return value;
  }

  async close() {
    if (this.session) await this.send('DELETE', `/session/${this.session}`).catch(() => {});
    this.session = undefined;
  }

  async stop() {
    await this.close();
    this.proc?.kill();
  }

  s(path) {
    return `/session/${this.session}${path}`;
  }

  currentUrl() {
    return this.send('GET', this.s('/url'));
  }

  title() {
    return this.send('GET', this.s('/title'));
  }

  execute(script, args = []) {
    return this.send('POST', this.s('/execute/sync'), { script, args });
  }

  /** The last argument of `script` is the callback that ends it; `ms` bounds the wait for it. */
  executeAsync(script, args = [], ms = undefined) {
    return this.send('POST', this.s('/execute/async'), { script, args }, ms);
  }

  navigate(url) {
    return this.send('POST', this.s('/url'), { url });
  }
}

/**
 * A script for WebKitWebDriver to start in place of the program: it runs
 * the program and writes down how it ended (a shell gives 128 + the signal
 * for a program killed by one) and what it wrote to standard error.
 */
export function statusWrapper(display) {
  const statusFile = join(display.dir, 'status');
  const stderrFile = join(display.dir, 'program-stderr.txt');
  const path = join(display.dir, 'lintara-status.sh');
  writeFileSync(
    path,
    `#!/bin/sh\n"${PROGRAM}" "$@" 2>>'${stderrFile}'\necho $? > '${statusFile}.tmp'\nmv '${statusFile}.tmp' '${statusFile}'\n`,
    { mode: 0o755 },
  );
  return {
    path,
    /** Forgets how the last run ended; call before a start. */
    clear: () => rmSync(statusFile, { force: true }),
    /** The last run's exit status as text, or null while it runs. */
    status: () => (existsSync(statusFile) ? readFileSync(statusFile, 'utf8').trim() : null),
    stderr: () => (existsSync(stderrFile) ? readFileSync(stderrFile, 'utf8') : ''),
    /** When the last run ended, in ms since the epoch (the status file's time). */
    endedAt: () => statSync(statusFile).mtimeMs,
  };
}

/**
 * Waits at most `ms` for the program `pid`, started through `wrapper` by a
 * session of `driver`, to end, and gives its exit status; a program still
 * there then is killed and gives 'hung'. Ends the session's bookkeeping.
 */
export async function programEnd(driver, wrapper, pid, ms) {
  let status = await waitFor(() => wrapper.status(), ms, 'the program to end').catch(() => null);
  if (status === null) {
    process.kill(Number(pid), 'SIGKILL');
    await waitFor(() => wrapper.status(), 5000, 'the killed program to end');
    status = 'hung';
  }
  // The session's browser has gone; ending the session is bookkeeping only.
  await driver.send('DELETE', driver.s(''), undefined, 5000).catch(() => {});
  driver.session = undefined;
  return status === 'hung' ? status : Number(status);
}

/**
 * Starts the program through a new session of `driver`, whose binary is
 * `wrapper`'s script, on its cashier page; gives its process id.
 */
export async function startWrapped(driver, wrapper) {
  wrapper.clear();
  await driver.open();
  await waitFor(async () => (await driver.title()) === 'Kasir', 15000, 'the cashier page');
  await checkSanitizerOptions(driver.display);
  return waitFor(() => programPid(driver.display), 5000, "the program's process");
}

/**
 * Closes the window as its close button does and gives the program's exit
 * status; a program still there after `ms` is killed and gives 'hung'.
 */
export async function closeWrapped(driver, wrapper, pid, ms = 20000) {
  await x(driver.display, 'wmctrl', ['-c', 'Kasir']);
  return programEnd(driver, wrapper, pid, ms);
}

/** Calls a shell command from the page; gives {ok, value} or {ok, error, type}. */
export function invokeFromPage(driver, command, args) {
  return driver.executeAsync(
    `const [cmd, a, done] = arguments;
     window.__LINTARA__.invoke(cmd, a).then(
       (value) => done({ ok: true, value }),
       (error) => done({ ok: false, error, type: typeof error }));`,
    [command, args],
  );
}

/**
 * Runs `body`, the text of an async function's body, in the page with
 * `fetch` bound to the HTTP bridge's page module (the one the shared core
 * loads on demand) and `args` to the given values; gives what it returns,
 * or {error} with the message of what it throws.
 */
export function withBridgeFetch(driver, body, args = [], ms = undefined) {
  return driver.executeAsync(
    `const done = arguments[arguments.length - 1];
     const args = Array.prototype.slice.call(arguments, 0, -1);
     const core = document.querySelector('link[rel="modulepreload"][href*="/pil-"]').href;
     (async () => {
       const name = /jembatan-http-[\\w-]+\\.js/.exec(await (await window.fetch(core)).text())[0];
       const { fetch } = await import(new URL(name, core).href);
       ${body}
     })().then(done, (e) => done({ error: String(e && e.message || e) }));`,
    args,
    ms,
  );
}

/**
 * A loopback server whose every answer is a redirect to `locate(path)`
 * (Connection: close, no length) with a body that goes on, 1 KiB every
 * 100 ms, until the client closes the connection. `requests` holds the
 * paths asked for and `closed()` the number of connections the client has
 * closed.
 */
export async function startEndlessRedirects(locate) {
  const requests = [];
  const sockets = new Set();
  let closed = 0;
  let stopping = false;
  const server = createServer((socket) => {
    sockets.add(socket);
    let head = '';
    let timer;
    socket.on('data', (data) => {
      if (timer) return;
      head += data.toString('latin1');
      if (!head.includes('\r\n\r\n')) return;
      const path = head.split(' ', 2)[1];
      requests.push(path);
      socket.write(
        `HTTP/1.1 302 Found\r\nLocation: ${locate(path)}\r\n` +
          'Access-Control-Allow-Origin: *\r\nConnection: close\r\n\r\n',
      );
      timer = setInterval(() => socket.write(Buffer.alloc(1024, 'x')), 100);
    });
    socket.on('error', () => {});
    socket.on('close', () => {
      clearInterval(timer);
      sockets.delete(socket);
      if (!stopping) closed++;
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    requests,
    closed: () => closed,
    stop() {
      stopping = true;
      for (const socket of sockets) socket.destroy();
      server.close();
    },
  };
}

/** Starts WebKitWebDriver and through it the program, on its cashier page. */
export async function openProgram(display, driver = new WebDriver(display)) {
  await driver.start();
  await driver.open();
  await waitFor(async () => (await driver.title()) === 'Kasir', 15000, 'the cashier page');
  await checkSanitizerOptions(display);
  return driver;
}

const CUPSD = resolve(new URL('../../src/printer/testing/cupsd-privat.sh', import.meta.url).pathname);

/**
 * A private CUPS server with raw queues that capture their jobs; the
 * display's environment is pointed at it. Call before `openProgram`.
 */
export async function startCups(display, queues, defaultQueue) {
  const dir = join(display.dir, 'cups');
  await run('mkdir', ['-p', dir]);
  const { stdout } = await run('sh', [CUPSD, 'start', dir]);
  display.env.CUPS_SERVER = /CUPS_SERVER=(.*)/.exec(stdout)[1].trim();
  delete display.env.PRINTER;
  delete display.env.LPDEST;
  for (const queue of queues) await run('sh', [CUPSD, 'add-queue', dir, queue]);
  if (defaultQueue) await run('sh', [CUPSD, 'set-default', dir, defaultQueue]);
  return {
    dir,
    /** The complete jobs of a queue, oldest first, as file paths. */
    jobs(queue) {
      const folder = join(dir, 'capture', queue);
      if (!existsSync(folder)) return [];
      return readdirSync(folder)
        .filter((f) => /^\d+$/.test(f))
        .sort((a, b) => a - b)
        .map((f) => join(folder, f));
    },
    /** Pauses (STOP), resumes (CONT) or kills (KILL) the daemon. */
    signal: (name) => run('sh', [CUPSD, 'signal', dir, name]),
    stop: () => run('sh', [CUPSD, 'stop', dir]).catch(() => {}),
  };
}
