// Start-up and memory: each program started afresh on the cashier page,
// with times read from the page's own performance entries and memory summed
// over the process tree once the page is idle.
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from '../../../../web/node_modules/playwright-core/index.mjs';
import { endGroup, nowEpoch, nowMono, sleep, treePss } from './procs.mjs';
import { CHROMIUM, MINIBROWSER, PROBE, PROGRAM, REPORT_SCRIPT, freshEnv } from './setup.mjs';

const IDLE_MS = 2000;
const LIMIT_MS = 30000;

/** Milliseconds from `t0` to DOMContentLoaded and first contentful paint. */
function pageTimes(report, t0) {
  if (report.error) throw new Error(report.error);
  if (!report.nav || report.readyState !== 'complete') throw new Error(`page not loaded (${report.readyState})`);
  const fcp = report.paint.find((p) => p.name === 'first-contentful-paint');
  return {
    navStart: report.timeOrigin - t0,
    dcl: report.timeOrigin + report.nav.domContentLoadedEventEnd - t0,
    fcp: fcp ? report.timeOrigin + fcp.startTime - t0 : NaN,
  };
}

/** Starts a WebKitGTK program with the probe module; gives its lines once the probe has reported. */
async function runWebKit(display, tag, binary, args, extraEnv) {
  const { env } = freshEnv(display, tag);
  Object.assign(env, { GTK_MODULES: PROBE, LINTARA_BENCH_PROBE_SCRIPT: REPORT_SCRIPT }, extraEnv);
  const t0 = nowEpoch();
  const m0 = nowMono();
  const child = spawn(binary, args, { env, detached: true, stdio: ['ignore', 'ignore', 'pipe'] });
  try {
    const phases = {};
    const report = await new Promise((resolve, reject) => {
      let text = '';
      const timer = setTimeout(() => reject(new Error(`${tag}: no page report in ${LIMIT_MS} ms`)), LIMIT_MS);
      child.on('exit', (code) => reject(new Error(`${tag} ended early with status ${code}`)));
      child.stderr.on('data', (d) => {
        text += d;
        let nl;
        while ((nl = text.indexOf('\n')) >= 0) {
          const line = text.slice(0, nl);
          text = text.slice(nl + 1);
          const phase = /^lintara-phase (\S+) (\S+)$/.exec(line);
          if (phase) phases[phase[1]] = Number(phase[2]) - m0;
          if (line.startsWith('lintara-probe ')) {
            clearTimeout(timer);
            resolve(JSON.parse(line.slice('lintara-probe '.length)));
          }
        }
      });
    });
    const times = pageTimes(report, t0);
    await sleep(IDLE_MS);
    return { ...times, phases, memory: treePss(child.pid) };
  } finally {
    await endGroup(child);
  }
}

export const ours = (display) =>
  runWebKit(display, 'ours', PROGRAM, [], { LINTARA_BENCH_PHASES: '1' });

// The peers show the page on the whole screen, as the program's maximized
// window does: the window's size is part of the memory it holds.
export const miniBrowser = (display, origin) =>
  runWebKit(display, 'minibrowser', MINIBROWSER, ['--full-screen', `${origin}/index.html`], {});

/** Chromium in app mode; the entries are read over its debugging port once the page has loaded. */
export async function chromiumApp(display, origin) {
  const { env, home } = freshEnv(display, 'chromium');
  const profile = join(home, 'profile');
  const url = `${origin}/index.html`;
  const t0 = nowEpoch();
  const child = spawn(
    CHROMIUM,
    [
      '--no-sandbox',
      '--no-first-run',
      '--no-default-browser-check',
      '--disable-sync',
      '--disable-background-networking',
      '--disable-component-update',
      '--password-store=basic',
      `--user-data-dir=${profile}`,
      '--remote-debugging-port=0',
      '--start-maximized',
      `--app=${url}`,
    ],
    { env, detached: true, stdio: ['ignore', 'ignore', 'ignore'] },
  );
  let browser;
  try {
    const portFile = join(profile, 'DevToolsActivePort');
    const end = Date.now() + LIMIT_MS;
    while (!existsSync(portFile) || readFileSync(portFile, 'utf8').split('\n').length < 2) {
      if (Date.now() > end) throw new Error('chromium: no debugging port');
      if (child.exitCode !== null) throw new Error(`chromium ended early with status ${child.exitCode}`);
      await sleep(20);
    }
    const port = readFileSync(portFile, 'utf8').split('\n')[0].trim();
    browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`, { timeout: LIMIT_MS });
    let page;
    while (!(page = browser.contexts().flatMap((c) => c.pages()).find((p) => p.url().startsWith(origin)))) {
      if (Date.now() > end) throw new Error('chromium: the page did not open');
      await sleep(20);
    }
    const report = JSON.parse(await page.evaluate(`(async () => {${readFileSync(REPORT_SCRIPT, 'utf8')}})()`));
    const times = pageTimes(report, t0);
    await sleep(IDLE_MS);
    return { ...times, memory: treePss(child.pid) };
  } finally {
    await browser?.close().catch(() => {});
    await endGroup(child);
  }
}
