// The pages the in-page measurements run in: our program and the bare
// reply handler under WebKitWebDriver, Chromium under Playwright. Each runs
// the same async function of one argument and gives its result.
import { WebDriver, openProgram } from '../../tests/e2e/harness.mjs';
import { chromium } from '../../../../web/node_modules/playwright-core/index.mjs';
import { BARE, CHROMIUM, PROGRAM, freshEnv } from './setup.mjs';

const SCRIPT_LIMIT_MS = 600000;

class Session extends WebDriver {
  async open() {
    const value = await super.open();
    await this.send('POST', this.s('/timeouts'), { script: SCRIPT_LIMIT_MS });
    return value;
  }

  /** Runs `fn` (the source of an async function of one argument) in the page. */
  async run(fn, arg) {
    const body = `const [arg, done] = arguments;
      (${fn})(arg).then(done, (e) => done({ error: String(e && e.message !== undefined ? e.message : e) }));`;
    const value = await this.executeAsync(body, [arg], SCRIPT_LIMIT_MS + 10000);
    if (value && value.error) throw new Error(value.error);
    return value;
  }
}

/** Our program on its cashier page, with fresh HOME and XDG folders. */
export async function openOurs(display, extraEnv = {}) {
  const { env, home } = freshEnv(display, 'ours-wd');
  Object.assign(env, extraEnv);
  const dir = { env, dir: home };
  return openProgram(dir, new Session(dir, PROGRAM));
}

/** The bare reply handler on the loopback server's blank page. */
export async function openBare(display, origin) {
  const { env, home } = freshEnv(display, 'bare-wd');
  const s = new Session({ env, dir: home }, BARE);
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
