// The pages the in-page measurements run in: our program and the bare
// reply handler under WebKitWebDriver, Chromium under Playwright. Each runs
// the same async function of one argument and gives its result.
import { WebDriver, waitFor } from '../../tests/e2e/harness.mjs';
import { chromium } from '../../../../web/node_modules/playwright-core/index.mjs';
import { BARE, CHROMIUM, PROGRAM, freshEnv } from './setup.mjs';

const SCRIPT_LIMIT_MS = 600000;

class Session extends WebDriver {
  constructor(display, binary, args) {
    super(display);
    this.binary = binary;
    this.args = args;
  }

  async open() {
    const value = await this.send('POST', '/session', {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary: this.binary, args: this.args } },
      },
    });
    this.session = value.sessionId;
    await this.send('POST', this.s('/timeouts'), { script: SCRIPT_LIMIT_MS });
  }

  /** Runs `fn` (the source of an async function of one argument) in the page. */
  async run(fn, arg) {
    const body = `const [arg, done] = arguments;
      (${fn})(arg).then(done, (e) => done({ error: String(e && e.message !== undefined ? e.message : e) }));`;
    const signal = AbortSignal.timeout(SCRIPT_LIMIT_MS + 10000);
    const res = await fetch(this.url(this.s('/execute/async')), {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({ script: body, args: [arg] }),
      signal,
    });
    const answer = await res.json();
    if (!res.ok) throw new Error(JSON.stringify(answer.value).slice(0, 200));
    if (answer.value && answer.value.error) throw new Error(answer.value.error);
    return answer.value;
  }
}

/** Our program on its cashier page, with fresh HOME and XDG folders. */
export async function openOurs(display, extraEnv = {}) {
  const { env, home } = freshEnv(display, 'ours-wd');
  Object.assign(env, extraEnv);
  const s = new Session({ env, dir: home }, PROGRAM, ['--automation']);
  await s.start();
  await s.open();
  await waitFor(async () => (await s.title()) === 'Kasir', 15000, 'the cashier page');
  return s;
}

/** The bare reply handler on the loopback server's blank page. */
export async function openBare(display, origin) {
  const { env, home } = freshEnv(display, 'bare-wd');
  const s = new Session({ env, dir: home }, BARE, ['--automation']);
  await s.start();
  await s.open();
  await s.navigate(`${origin}/_bench/page.html`);
  return s;
}

/** Chromium with a fresh profile on the loopback server's blank page. */
export async function openChromium(display, origin) {
  const { env, home } = freshEnv(display, 'chromium-pw');
  const context = await chromium.launchPersistentContext(`${home}/profile`, {
    executablePath: CHROMIUM,
    headless: false,
    env,
    args: ['--no-sandbox', '--no-first-run', '--disable-background-networking', '--disable-component-update'],
  });
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(`${origin}/_bench/page.html`);
  return {
    run: async (fn, arg) => {
      const value = await page.evaluate(`(${fn})(${JSON.stringify(arg)}).catch((e) => ({ error: String(e && e.message !== undefined ? e.message : e) }))`);
      if (value && value.error) throw new Error(value.error);
      return value;
    },
    stop: () => context.close(),
  };
}
