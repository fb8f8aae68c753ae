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
 * A route may be 'hang' (fetch_send never answers) or an error text; with
 * `stall` its transfer goes on after the chunks until `fail` ends it. A
 * watch answers once the transfer has ended.
 */
function fakeShell(routes) {
  const calls = [];
  const requests = new Map();
  let next = 0;
  const pending = [];
  const watches = [];
  const shell = {
    calls,
    pending,
    watches,
    /** The transfers fail: what waits on them and whatever asks later hears `message`. */
    fail(message) {
      for (const r of requests.values()) r.failed = message;
      for (const p of [...pending.splice(0), ...watches.splice(0)]) p.reject(message);
    },
    invoke(command, sent) {
      // As the command bridge carries them: as JSON text.
      const args = JSON.parse(JSON.stringify(sent));
      calls.push([command, args]);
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
        for (const p of [...pending.splice(0), ...watches.splice(0)]) p.reject('request cancelled');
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
      if (name === 'fetch_read_body' && args.watch) {
        if (r.failed) return Promise.reject(r.failed);
        if (!r.route.stall) return Promise.resolve(null);
        return new Promise((resolve, reject) => watches.push({ resolve, reject }));
      }
      if (name === 'fetch_read_body') {
        const chunks = r.route.chunks ?? [];
        if (r.read >= chunks.length && r.failed) return Promise.reject(r.failed);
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

const names = (shell) => shell.calls.map(([c, a]) => (a.watch ? 'watch' : c.replace('plugin:http|', '')));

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

  // What a page may put on Object.prototype, as a property descriptor; the
  // first four rows as the web platform's own tests of fetch put it there.
  const throwingGetter = (name) => ({
    get() {
      throw new Error(`Object.prototype.${name} was read`);
    },
  });
  it.each([
    [
      'start, a method that throws',
      'start',
      {
        value: () => {
          throw new Error('Object.prototype.start was called');
        },
      },
    ],
    ['type, a getter that throws', 'type', throwingGetter('type')],
    ['size, a getter that throws', 'size', throwingGetter('size')],
    ['highWaterMark, a getter that throws', 'highWaterMark', throwingGetter('highWaterMark')],
    ['size, a value that is no function', 'size', { value: 1 }],
    // read from the options fetch takes when the page gives none
    ['method, another method', 'method', { value: 'POST' }],
    // read from listener options
    ['signal, a getter that throws', 'signal', throwingGetter('signal')],
    // read from property descriptors
    ['enumerable, true', 'enumerable', { value: true }],
  ])("a page's Object.prototype.%s changes nothing", async (_, name, descriptor) => {
    install({ 'http://toko.example/isi': { headers: [['content-type', 'text/plain']], chunks: ['satu ', 'dua'] } });
    // Made before the property is there, so that only the module's own
    // objects could inherit it: a Request with a signal, fetched without
    // options and with options that have no prototype (the body then read
    // whole for its integrity and given again).
    const request = new Request('http://toko.example/isi', { signal: new AbortController().signal });
    const integrity = 'sha256-URtq7DrdJOHnqfU91o66/desyvzYgz9QJfgqgoY2yAE='; // of "satu dua"
    const options = [undefined, { __proto__: null, integrity }];
    const seen = [];
    Object.defineProperty(Object.prototype, name, { ...descriptor, configurable: true });
    try {
      for (const init of options) {
        const res = await fetch(request, init);
        const text = await res.text();
        const { status, statusText, headers, url, redirected } = res;
        seen.push([text, status, statusText, headers.get('content-type'), url, redirected, res.propertyIsEnumerable('text')]);
      }
    } finally {
      delete Object.prototype[name];
      // What a failed fetch left running calls this case's shell, not the next one's.
      await new Promise((r) => setTimeout(r, 20));
    }
    const expected = ['satu dua', 200, 'OK', 'text/plain', 'http://toko.example/isi', false, false];
    expect(seen).toEqual([expected, expected]);
    const methods = shell.calls.filter(([c]) => c === 'plugin:http|fetch').map(([, a]) => a.clientConfig.method);
    expect(methods).toEqual(['GET', 'GET']);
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
      if (command === 'plugin:http|fetch_read_body' && !args.watch) {
        shell.calls.push([command, args]);
        const n = shell.calls.filter(([c, a]) => c === command && !a.watch).length;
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

  it('sends a form as multipart/form-data the way the web view does, files included', async () => {
    install({ 'http://toko.example/unggah': { chunks: [] } });
    const form = new FormData();
    form.append('catatan', 'baris 1\nbaris 2\rbaris 3\r\n');
    form.append('na"ma\nx', new Blob(['a,b\n1,2'], { type: 'text/csv' }));
    form.append('foto', new File([new Uint8Array([0, 255])], 'struk "1"\r\n.png', { type: 'image/png' }));
    form.append('lampiran', new File(['tanpa jenis'], 'catatan.txt'));
    form.append('harga', 'Rp 1.000 ✓');
    await fetch('http://toko.example/unggah', { method: 'POST', body: form });
    const { clientConfig } = shell.calls[0][1];
    const type = byName(clientConfig.headers).get('content-type');
    const boundary = /^multipart\/form-data; boundary=(----WebKitFormBoundary[A-Za-z0-9]{16})$/.exec(type)?.[1];
    expect(boundary, type).toBeDefined();
    const part = (disposition, head, value) =>
      `--${boundary}\r\nContent-Disposition: form-data; ${disposition}\r\n${head}\r\n${value}\r\n`;
    const expected =
      part('name="catatan"', '', 'baris 1\r\nbaris 2\r\nbaris 3\r\n') +
      part('name="na%22ma%0D%0Ax"; filename="blob"', 'Content-Type: text/csv\r\n', 'a,b\n1,2') +
      part('name="foto"; filename="struk %221%22%0D%0A.png"', 'Content-Type: image/png\r\n', '\x00\xff') +
      part('name="lampiran"; filename="catatan.txt"', 'Content-Type: application/octet-stream\r\n', 'tanpa jenis') +
      part('name="harga"', '', 'Rp 1.000 \xe2\x9c\x93') +
      `--${boundary}--\r\n`;
    expect(String.fromCharCode(...unb64(clientConfig.data))).toBe(expected);

    await fetch('http://toko.example/unggah', { method: 'POST', body: new FormData() });
    const empty = shell.calls.filter(([c]) => c === 'plugin:http|fetch')[1][1].clientConfig;
    const emptyBoundary = byName(empty.headers).get('content-type').split('boundary=')[1];
    expect(new TextDecoder().decode(unb64(empty.data))).toBe(`--${emptyBoundary}--\r\n`);
  });

  it('keeps a content type the page set itself', async () => {
    install({ 'http://toko.example/x': { chunks: [] } });
    await fetch('http://toko.example/x', { method: 'PUT', body: '{"a":1}', headers: { 'content-type': 'application/json' } });
    expect(byName(shell.calls[0][1].clientConfig.headers).get('content-type')).toBe('application/json');
  });

  it('takes null options as none: a plain GET', async () => {
    install({ 'http://toko.example/a': { chunks: ['ada'] } });
    const res = await fetch('http://toko.example/a', null);
    expect(await res.text()).toBe('ada');
    expect(shell.calls[0][1].clientConfig).toMatchObject({ method: 'GET', headers: [], data: null, redirect: 'follow' });
  });

  it('leaves out the request headers a page may not set, as a browser does', async () => {
    install({ 'http://toko.example/x': { chunks: [] } });
    const forbidden = [
      ...['Accept-Charset', 'Accept-Encoding', 'Access-Control-Request-Headers', 'Access-Control-Request-Method'],
      ...['Connection', 'Content-Length', 'Cookie', 'Cookie2', 'Date', 'DNT', 'Expect', 'Host', 'Keep-Alive'],
      ...['Origin', 'Referer', 'Set-Cookie', 'TE', 'Trailer', 'Transfer-Encoding', 'Upgrade', 'Via'],
      ...['Proxy-Authorization', 'proxy-apa', 'Sec-Fetch-Site', 'SEC-CH-UA'],
    ].map((name) => [name, 'dari-halaman']);
    // A method override is forbidden when its list names a forbidden method.
    const overrides = [
      ['X-HTTP-Method', 'TRACE', false],
      ['X-HTTP-Method-Override', 'GET, trace', false],
      ['X-Method-Override', ' TrAcK ', false],
      ['X-HTTP-Method-Override', 'PATCH,CONNECT', false],
      ['X-HTTP-Method-Override', 'PATCH', true],
      ['X-HTTP-Method', 'TRACEX', true],
      ['X-Method-Override', '"TRACE"', true],
      ['X-HTTP-Method-Override', '"a,TRACE,b"', true],
    ];
    const kept = [
      ['X-Client', 'windows/0.7.7'],
      ['User-Agent', 'kasir-uji/1'],
      ['Authorization', 'Bearer t'],
      ['Content-Type', 'text/plain'],
      ['X-Sec-Token', 'x'],
      ['Proxy', 'x'],
    ];
    for (const [name, value] of overrides) {
      await fetch('http://toko.example/x', { method: 'POST', body: 'isi', headers: [...forbidden, ...kept, [name, value]] });
    }
    const configs = shell.calls.filter(([c]) => c === 'plugin:http|fetch').map(([, a]) => a.clientConfig);
    configs.forEach((config, i) => {
      const [name, value, allowed] = overrides[i];
      const expected = [...kept, ...(allowed ? [[name, value.trim()]] : [])]
        .map(([n, v]) => [n.toLowerCase(), v])
        .sort();
      const sent = config.headers.map(([n, v]) => [n.toLowerCase(), v]).sort();
      expect(sent, `${name}: ${value}`).toEqual(expected);
    });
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

  it('refuses what fetch refuses before asking the shell, and before looking at the signal', async () => {
    const aborted = AbortSignal.abort();
    const cases = [
      ['http://toko.example/', { method: 'GET', body: 'x' }],
      ['http://toko.example/', { method: 'HEAD', body: 'x' }],
      ['http://toko.example/', { method: 'TRACE' }],
      ['http://toko.example/', { method: 'connect' }],
      ['http://[bad', {}],
      [new Request('http://toko.example/', { method: 'POST', body: 'x' }), { method: 'GET' }],
    ];
    for (const [input, init] of cases) {
      for (const signal of [undefined, aborted]) {
        const err = await fetch(input, { ...init, signal }).catch((e) => e);
        expect(err, `${JSON.stringify(init)}, signal ${signal?.aborted}`).toBeInstanceOf(TypeError);
      }
    }
    expect(shell.calls).toEqual([]);
  });

  it("takes the signal of the options, where null takes the Request's away", async () => {
    install({ 'http://toko.example/a': { chunks: ['ada'] } });
    const request = () => new Request('http://toko.example/a', { signal: AbortSignal.abort() });
    const outcome = (p) => p.then((res) => res.text(), (e) => e.name);
    expect(await outcome(fetch(request(), { signal: null }))).toBe('ada');
    expect(await outcome(fetch(request(), { signal: undefined }))).toBe('AbortError');
    expect(await outcome(fetch(request()))).toBe('AbortError');
    expect(await outcome(fetch('http://toko.example/a', { signal: null }))).toBe('ada');
    expect(names(shell).filter((n) => n === 'fetch')).toHaveLength(2);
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

  it.each([
    ['no reason', undefined],
    ['a reason of its own', new Error('kasir menutup')],
  ])("an abort with %s rejects with the signal's reason at every step", async (_, reason) => {
    install({
      'http://toko.example/diam': 'hang',
      'http://toko.example/lambat': { chunks: ['awal'], stall: true },
    });
    const steps = {
      'before the call': async (ctl) => {
        ctl.abort(reason);
        return fetch('http://toko.example/lambat', { signal: ctl.signal });
      },
      'awaiting the head': async (ctl) => {
        const pending = fetch('http://toko.example/diam', { signal: ctl.signal });
        await vi_waitFor(() => shell.pending.length > 0);
        ctl.abort(reason);
        return pending;
      },
      'reading the whole body for its integrity': async (ctl) => {
        const pending = fetch('http://toko.example/lambat', { signal: ctl.signal, integrity: 'sha256-AAAA' });
        await vi_waitFor(() => shell.pending.length > 0);
        ctl.abort(reason);
        return pending;
      },
      'after the response, the body unread': async (ctl) => {
        const res = await fetch('http://toko.example/lambat', { signal: ctl.signal });
        ctl.abort(reason);
        return res.text();
      },
      'after the response, a piece waiting unread and its transfer watched': async (ctl) => {
        const res = await fetch('http://toko.example/lambat', { signal: ctl.signal });
        await vi_waitFor(() => shell.watches.length > 0);
        ctl.abort(reason);
        return res.text();
      },
    };
    for (const method of ['text', 'json', 'arrayBuffer', 'blob']) {
      steps[`while ${method}() reads the body`] = async (ctl) => {
        const res = await fetch('http://toko.example/lambat', { signal: ctl.signal });
        const reading = res[method]();
        await vi_waitFor(() => shell.pending.length > 0);
        ctl.abort(reason);
        return reading;
      };
    }
    for (const [step, run] of Object.entries(steps)) {
      const ctl = new AbortController();
      const err = await run(ctl).then(
        () => 'resolved',
        (e) => e,
      );
      if (reason === undefined) {
        expect(err, step).toBeInstanceOf(DOMException);
        expect(err.name, step).toBe('AbortError');
      } else {
        expect(err, step).toBe(reason);
      }
    }
  });

  it('with integrity, reads the whole body and checks it before giving the response', async () => {
    const sha256 = 'pOY7ys9sFyrYT59FI8jxrK8zZ2+nbTJYxnt+e78W13c='; // of "halo"
    install({ 'http://toko.example/halo': { chunks: ['ha', 'lo'] }, 'http://toko.example/kosong': { status: 204 } });
    const res = await fetch('http://toko.example/halo', { integrity: `sha256-${sha256}` });
    expect(names(shell)).toEqual(['fetch', 'fetch_send', 'fetch_read_body', 'fetch_read_body']);
    expect(res.headers.get('content-type')).toBe(null);
    expect(await res.text()).toBe('halo');

    for (const [what, request] of [
      ['a body that does not match', () => fetch('http://toko.example/halo', { integrity: 'sha256-AAAA' })],
      ['a response without a body', () => fetch('http://toko.example/kosong', { integrity: `sha256-${sha256}` })],
    ]) {
      const err = await request().catch((e) => e);
      expect(err, what).toBeInstanceOf(TypeError);
    }
    // No token that counts: nothing to check.
    expect((await fetch('http://toko.example/kosong', { integrity: 'md5-abc sha256' })).status).toBe(204);
  });

  it('a transfer that fails after the head errors the body at once, whether the page reads or not', async () => {
    const failure = 'transfer closed with 996 bytes remaining to read';
    // Each case reads as a page might, fails the transfer once `ready`
    // holds, and gives what the page then sees.
    const cases = {
      'a read waits': async (res) => {
        const reader = res.body.getReader();
        await reader.read();
        await reader.read();
        const next = reader.read();
        await vi_waitFor(() => shell.pending.length > 0);
        shell.fail(failure);
        return next;
      },
      'after reading what came, only the end is awaited': async (res) => {
        const reader = res.body.getReader();
        await reader.read();
        await reader.read();
        await vi_waitFor(() => shell.pending.length > 0);
        shell.fail(failure);
        return reader.closed;
      },
      'a piece waits for the page, which awaits only the end': async (res) => {
        const reader = res.body.getReader();
        await reader.read();
        await vi_waitFor(() => shell.watches.length > 0);
        shell.fail(failure);
        await reader.closed.catch(() => {});
        // The piece that waited is gone with the failure, as in the web view.
        return reader.read();
      },
      'nothing read': async (res) => {
        await vi_waitFor(() => shell.watches.length > 0);
        shell.fail(failure);
        return res.body.getReader().closed;
      },
      'piped into a slow writer': async (res) => {
        const piped = res.body.pipeTo(new WritableStream({ write: () => new Promise((r) => setTimeout(r, 20)) }));
        await vi_waitFor(() => shell.pending.length + shell.watches.length > 0);
        shell.fail(failure);
        return piped;
      },
    };
    for (const [what, run] of Object.entries(cases)) {
      install({ 'http://toko.example/putus': { chunks: ['awal', 'lagi'], stall: true } });
      const res = await fetch('http://toko.example/putus');
      const err = await run(res).then(
        () => 'settled well',
        (e) => e,
      );
      expect(err, what).toBeInstanceOf(TypeError);
      expect(err.message, what).toBe(failure);
      expect(names(shell).at(-1), what).toBe('fetch_cancel_body');
      expect(names(shell).filter((n) => n === 'watch').length, what).toBeLessThanOrEqual(1);
    }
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
