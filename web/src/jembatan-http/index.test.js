import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { fetch } from './index.js';

const encoder = new TextEncoder();

/** @param {Uint8Array} bytes */
function b64(bytes) {
  let s = '';
  for (const b of bytes) s += String.fromCharCode(b);
  return btoa(s);
}

/** @param {string | null} text */
function unb64(text) {
  if (text === null) return null;
  return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
}

/**
 * A stand-in for the shell: answers the five commands from `routes`
 * (url → {status, statusText, headers, chunks}) and records every call.
 * A route may be 'hang' (fetch_send never answers) or an error text.
 */
function fakeShell(routes) {
  const calls = [];
  const requests = new Map();
  let next = 0;
  const pending = [];
  const shell = {
    calls,
    pending,
    invoke(command, args) {
      calls.push([command, structuredClone(args)]);
      const name = command.replace('plugin:http|', '');
      if (name === 'fetch') {
        const route = routes[args.clientConfig.url];
        if (route === undefined) return Promise.reject(`url not allowed on the configured scope: ${args.clientConfig.url}`);
        const rid = ++next;
        requests.set(rid, { route, config: args.clientConfig, read: 0 });
        return Promise.resolve(rid);
      }
      const r = requests.get(args.rid);
      if (name === 'fetch_cancel' || name === 'fetch_cancel_body') {
        requests.delete(args.rid);
        for (const p of pending.splice(0)) p.reject('request cancelled');
        return Promise.resolve(null);
      }
      if (!r) return Promise.reject(`unknown request id ${args.rid}`);
      if (name === 'fetch_send') {
        if (r.route === 'hang') return new Promise((resolve, reject) => pending.push({ resolve, reject }));
        if (typeof r.route === 'string') return Promise.reject(r.route);
        return Promise.resolve({
          status: r.route.status ?? 200,
          statusText: r.route.statusText ?? 'OK',
          url: r.route.url ?? r.config.url,
          redirected: r.route.redirected ?? false,
          headers: r.route.headers ?? [],
          rid: args.rid,
        });
      }
      if (name === 'fetch_read_body') {
        const chunks = r.route.chunks ?? [];
        if (r.read >= chunks.length && r.route.stall) {
          return new Promise((resolve, reject) => pending.push({ resolve, reject }));
        }
        const chunk = chunks[r.read++] ?? '';
        const done = !r.route.stall && r.read >= chunks.length;
        return Promise.resolve({ data: b64(encoder.encode(chunk)), done });
      }
      return Promise.reject(`Command ${command} not found`);
    },
  };
  return shell;
}

/** Header pairs by lower-case name (browsers send them lower-cased). */
const byName = (pairs) => new Map(pairs.map(([k, v]) => [k.toLowerCase(), v]));

const names = (shell) => shell.calls.map(([c]) => c.replace('plugin:http|', ''));

describe('fetch through the shell', () => {
  let shell;
  const install = (routes) => {
    shell = fakeShell(routes);
    globalThis.__LINTARA__ = shell;
  };
  beforeEach(() => install({}));
  afterEach(() => {
    delete globalThis.__LINTARA__;
  });

  it('gives a real Response built from the answers', async () => {
    install({
      'http://toko.example/api/v1/health': {
        headers: [
          ['content-type', 'application/json'],
          ['x-multi', 'a'],
          ['x-multi', 'b'],
          ['bad header', 'dropped'],
        ],
        url: 'http://toko.example/api/v1/health?akhir=1',
        redirected: true,
        chunks: ['{"ok":tr', 'ue,"nama":"Toko ', 'Maju"}'],
      },
    });
    const res = await fetch('http://toko.example/api/v1/health');
    expect(res).toBeInstanceOf(Response);
    expect(res.status).toBe(200);
    expect(res.ok).toBe(true);
    expect(res.statusText).toBe('OK');
    expect(res.headers.get('content-type')).toBe('application/json');
    expect(res.headers.get('x-multi')).toBe('a, b');
    expect(res.url).toBe('http://toko.example/api/v1/health?akhir=1');
    expect(res.redirected).toBe(true);
    expect(await res.json()).toEqual({ ok: true, nama: 'Toko Maju' });
    expect(names(shell)).toEqual(['fetch', 'fetch_send', 'fetch_read_body', 'fetch_read_body', 'fetch_read_body']);
    const [, first] = shell.calls[0];
    expect(first).toEqual({
      clientConfig: {
        method: 'GET',
        url: 'http://toko.example/api/v1/health',
        headers: [],
        data: null,
        redirect: 'follow',
        credentials: 'same-origin',
      },
    });
  });

  it('takes the redirect and credentials modes from the options or the Request', async () => {
    install({ 'http://toko.example/a': { chunks: [] } });
    await fetch('http://toko.example/a', { redirect: 'manual', credentials: 'omit' });
    await fetch(new Request('http://toko.example/a', { redirect: 'error', credentials: 'include' }));
    await fetch(new Request('http://toko.example/a', { redirect: 'error' }), { redirect: 'follow' });
    const modes = shell.calls
      .filter(([c]) => c === 'plugin:http|fetch')
      .map(([, a]) => [a.clientConfig.redirect, a.clientConfig.credentials]);
    expect(modes).toEqual([
      ['manual', 'omit'],
      ['error', 'include'],
      ['follow', 'same-origin'],
    ]);
  });

  it('is redirected only when the shell followed a redirect', async () => {
    // A redirect back to the same address still counts; a different final
    // address alone does not.
    install({
      'http://toko.example/sama': { redirected: true },
      'http://toko.example/lain': { url: 'http://toko.example/lain/', redirected: false },
    });
    expect((await fetch('http://toko.example/sama')).redirected).toBe(true);
    expect((await fetch('http://toko.example/lain')).redirected).toBe(false);
  });

  it('a redirect answer handed over in manual mode is the response', async () => {
    install({
      'http://toko.example/pindah': {
        status: 302,
        statusText: 'Found',
        headers: [['location', '/baru']],
        chunks: ['ke /baru'],
      },
    });
    const res = await fetch('http://toko.example/pindah', { redirect: 'manual' });
    expect(res.status).toBe(302);
    expect(res.headers.get('location')).toBe('/baru');
    expect(res.redirected).toBe(false);
    expect(await res.text()).toBe('ke /baru');
  });

  it('keeps a character split between two pieces', async () => {
    const bytes = encoder.encode('Rp 1.000 – lunas ✓');
    const cut = bytes.indexOf(0x80); // inside the dash
    install({ 'https://t.example/': { chunks: [] } });
    shell.invoke = ((inner) => (command, args) => {
      if (command === 'plugin:http|fetch_read_body') {
        shell.calls.push([command, args]);
        const n = shell.calls.filter(([c]) => c === command).length;
        const part = n === 1 ? bytes.slice(0, cut) : bytes.slice(cut);
        return Promise.resolve({ data: b64(part), done: n === 2 });
      }
      return inner(command, args);
    })(shell.invoke.bind(shell));
    const res = await fetch('https://t.example/');
    expect(await res.text()).toBe('Rp 1.000 – lunas ✓');
  });

  it.each([
    ['a text', 'halo ü', 'text/plain;charset=UTF-8', encoder.encode('halo ü')],
    ['bytes', new Uint8Array([0, 1, 255]), null, new Uint8Array([0, 1, 255])],
    ['an ArrayBuffer', new Uint8Array([7, 8]).buffer, null, new Uint8Array([7, 8])],
    ['search parameters', new URLSearchParams({ a: '1', b: 'x y' }), 'application/x-www-form-urlencoded;charset=UTF-8', encoder.encode('a=1&b=x+y')],
    ['a Blob', new Blob(['{"a":1}'], { type: 'application/json' }), 'application/json', encoder.encode('{"a":1}')],
  ])('sends %s as bytes with its content type', async (_, body, type, bytes) => {
    install({ 'http://toko.example/api/v1/jual': { status: 201, statusText: 'Created', chunks: ['{}'] } });
    const res = await fetch('http://toko.example/api/v1/jual', { method: 'post', body, headers: { 'X-Client': 'windows/0.7.7' } });
    expect(res.status).toBe(201);
    const { clientConfig } = shell.calls[0][1];
    expect(clientConfig.method).toBe('POST');
    expect(unb64(clientConfig.data)).toEqual(bytes);
    const headers = byName(clientConfig.headers);
    expect(headers.get('x-client')).toBe('windows/0.7.7');
    expect(headers.get('content-type') ?? null).toBe(type);
  });

  it('keeps a content type the page set itself', async () => {
    install({ 'http://toko.example/x': { chunks: [] } });
    await fetch('http://toko.example/x', { method: 'PUT', body: '{"a":1}', headers: { 'content-type': 'application/json' } });
    expect(byName(shell.calls[0][1].clientConfig.headers).get('content-type')).toBe('application/json');
  });

  it('resolves a relative address against the page', async () => {
    install({ [new URL('/api/v1/health', location.href).href]: { chunks: [] } });
    await fetch('/api/v1/health');
    expect(shell.calls[0][1].clientConfig.url).toBe(new URL('/api/v1/health', location.href).href);
  });

  it.each([204, 205, 304])('status %i has no body and releases it in the shell', async (status) => {
    install({ 'http://toko.example/kosong': { status, statusText: '' } });
    const res = await fetch('http://toko.example/kosong');
    expect(res.status).toBe(status);
    expect(res.body).toBe(null);
    expect(await res.text()).toBe('');
    expect(names(shell)).toEqual(['fetch', 'fetch_send', 'fetch_read_body', 'fetch_cancel_body']);
  });

  it('asks for the first piece while the head is on its way, and one piece ahead after that', async () => {
    install({ 'http://toko.example/diam': 'hang', 'http://toko.example/tiga': { chunks: ['a', 'b', 'c'] } });
    const waiting = fetch('http://toko.example/diam');
    await vi_waitFor(() => names(shell).includes('fetch_read_body'));
    expect(names(shell)).toEqual(['fetch', 'fetch_send', 'fetch_read_body']);
    shell.pending[0].reject('request cancelled');
    await waiting.catch(() => {});

    shell.calls.length = 0;
    const res = await fetch('http://toko.example/tiga');
    const reader = res.body.getReader();
    expect(new TextDecoder().decode((await reader.read()).value)).toBe('a');
    // 'a' came with the head; 'b' is already asked for, 'c' not yet.
    expect(names(shell)).toEqual(['fetch', 'fetch_send', 'fetch_read_body', 'fetch_read_body']);
    expect(new TextDecoder().decode((await reader.read()).value)).toBe('b');
  });

  it('a HEAD request asks for no body', async () => {
    install({ 'http://toko.example/x': { chunks: [] } });
    const res = await fetch('http://toko.example/x', { method: 'HEAD' });
    expect(res.body).toBe(null);
    expect(names(shell)).toEqual(['fetch', 'fetch_send', 'fetch_cancel_body']);
  });

  it('an error status is still a response', async () => {
    install({ 'http://toko.example/x': { status: 404, statusText: 'Not Found', chunks: ['{"error":"tidak ada"}'] } });
    const res = await fetch('http://toko.example/x');
    expect(res.ok).toBe(false);
    expect(res.statusText).toBe('Not Found');
    expect(await res.json()).toEqual({ error: 'tidak ada' });
  });

  it('a bridge failure is a network error: a TypeError with its message', async () => {
    install({ 'http://127.0.0.1:1/': 'Failed to connect to 127.0.0.1 port 1: Connection refused' });
    const err = await fetch('http://127.0.0.1:1/').catch((e) => e);
    expect(err).toBeInstanceOf(TypeError);
    expect(err.message).toBe('Failed to connect to 127.0.0.1 port 1: Connection refused');
    const refused = await fetch('file:///etc/passwd').catch((e) => e);
    expect(refused).toBeInstanceOf(TypeError);
    expect(refused.message).toBe('url not allowed on the configured scope: file:///etc/passwd');
  });

  it('refuses what fetch refuses before asking the shell', async () => {
    await expect(fetch('http://toko.example/', { method: 'GET', body: 'x' })).rejects.toThrow(TypeError);
    await expect(fetch('http://toko.example/', { method: 'TRACE' })).rejects.toThrow(TypeError);
    await expect(fetch('http://[bad')).rejects.toThrow(TypeError);
    expect(shell.calls).toEqual([]);
  });

  it('an already aborted signal rejects at once and calls nothing', async () => {
    const ctl = new AbortController();
    ctl.abort();
    const err = await fetch('http://toko.example/', { signal: ctl.signal }).catch((e) => e);
    expect(err).toBeInstanceOf(DOMException);
    expect(err.name).toBe('AbortError');
    expect(shell.calls).toEqual([]);
  });

  it('aborting while waiting for the response cancels the request', async () => {
    install({ 'http://toko.example/diam': 'hang' });
    const ctl = new AbortController();
    const pending = fetch('http://toko.example/diam', { signal: ctl.signal });
    await vi_waitFor(() => names(shell).includes('fetch_send'));
    ctl.abort();
    const err = await pending.catch((e) => e);
    expect(err.name).toBe('AbortError');
    expect(shell.calls.at(-1)).toEqual(['plugin:http|fetch_cancel', { rid: 1 }]);
  });

  it('aborting while the body streams errors the body and cancels it', async () => {
    install({ 'http://toko.example/lambat': { chunks: ['awal'], stall: true } });
    const ctl = new AbortController();
    const res = await fetch('http://toko.example/lambat', { signal: ctl.signal });
    const reader = res.body.getReader();
    const first = await reader.read();
    expect(new TextDecoder().decode(first.value)).toBe('awal');
    const second = reader.read();
    await vi_waitFor(() => shell.pending.length === 1);
    ctl.abort();
    const err = await second.catch((e) => e);
    expect(err.name).toBe('AbortError');
    expect(names(shell)).toContain('fetch_cancel_body');
  });

  it('cancelling the body tells the shell', async () => {
    install({ 'http://toko.example/besar': { chunks: ['a', 'b', 'c'] } });
    const res = await fetch('http://toko.example/besar');
    const reader = res.body.getReader();
    await reader.read();
    await reader.cancel();
    expect(names(shell).at(-1)).toBe('fetch_cancel_body');
  });
});

/** Waits, bounded, until `check` holds. */
async function vi_waitFor(check) {
  for (let i = 0; i < 200; i++) {
    if (check()) return;
    await new Promise((r) => setTimeout(r, 5));
  }
  throw new Error('condition not reached');
}
