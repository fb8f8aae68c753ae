// What every measurement shares: fresh HOME and XDG folders, the loopback
// server of the built pages and the bench payloads, and the paths of the
// programs compared.
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, resolve } from 'node:path';

const here = new URL('..', import.meta.url).pathname;
export const ROOT = resolve(here, '../../..');
export const BUILD = resolve(process.env.LINTARA_BUILD_DIR ?? join(ROOT, 'apps/desktop/build'));
export const PROGRAM = join(BUILD, 'lintara-windows');
export const BARE = join(BUILD, 'bench/bare-reply');
export const PROBE = join(BUILD, 'bench/liblintara_bench_probe.so');
export const SHELL_BENCH = join(BUILD, 'bench/shell_bench');
export const REPORT_SCRIPT = join(here, 'page-report.js');
export const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
export const CHROMIUM = '/usr/bin/chromium';
export const DIST = join(ROOT, 'web/dist');

/** An environment on the display with HOME and the XDG folders new and empty. */
export function freshEnv(display, tag) {
  const home = mkdtempSync(join(display.dir, `${tag}-`));
  const env = {
    ...display.env,
    HOME: home,
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_STATE_HOME: join(home, '.local/state'),
    XDG_RUNTIME_DIR: join(home, 'run'),
  };
  for (const d of [env.XDG_DATA_HOME, env.XDG_CACHE_HOME, env.XDG_CONFIG_HOME, env.XDG_STATE_HOME]) {
    mkdirSync(d, { recursive: true });
  }
  mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 });
  return { env, home };
}

/** Every file of the built pages, as the paths a page asks for. */
export function distFiles(dir = DIST, prefix = '') {
  const out = [];
  for (const name of readdirSync(dir).sort()) {
    const full = join(dir, name);
    if (statSync(full).isDirectory()) out.push(...distFiles(full, `${prefix}/${name}`));
    else out.push(`${prefix}/${name}`);
  }
  return out;
}

/** The page side of the HTTP bridge in the build output. */
export function bridgeModule() {
  const name = readdirSync(join(DIST, 'assets')).find((f) => /^(jembatan-http|dist-js)-.*\.js$/.test(f));
  if (!name) throw new Error('the HTTP bridge module is not in web/dist/assets');
  return `/assets/${name}`;
}

const TYPES = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
};

export const SMALL = 1024;
export const LARGE = 10 * 1024 * 1024;

/**
 * The loopback server: web/dist as it is, and under /_bench/ a blank page,
 * 1 KB and 10 MiB bodies. Every answer is uncached and open to any origin.
 */
export async function startServer() {
  const small = Buffer.alloc(SMALL, 'x');
  const large = Buffer.alloc(LARGE, 'y');
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const head = { 'cache-control': 'no-store', 'access-control-allow-origin': '*' };
    if (path === '/_bench/page.html') {
      res.writeHead(200, { ...head, 'content-type': 'text/html' });
      return res.end('<!doctype html><meta charset="utf-8"><title>bench</title><p>bench</p>');
    }
    if (path === '/_bench/kb') {
      res.writeHead(200, { ...head, 'content-type': 'application/octet-stream' });
      return res.end(small);
    }
    if (path === '/_bench/10m') {
      res.writeHead(200, { ...head, 'content-type': 'application/octet-stream', 'content-length': LARGE });
      return res.end(large);
    }
    let file = join(DIST, path === '/' ? '/index.html' : path);
    if (!file.startsWith(DIST)) file = join(DIST, 'index.html');
    let body;
    try {
      body = readFileSync(file);
    } catch {
      res.writeHead(404, head);
      return res.end();
    }
    res.writeHead(200, { ...head, 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
    res.end(body);
  });
  server.keepAliveTimeout = 60000;
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((r) => server.close(r)),
  };
}
