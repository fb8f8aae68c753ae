import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

/** @type {typeof import('./api.js')} */
let api;

const balas = (status, data) => ({ status, ok: status >= 200 && status < 300, json: async () => data });
const balasBukanJson = (status) => ({
  status,
  ok: status >= 200 && status < 300,
  json: async () => {
    throw new SyntaxError('Unexpected token < in JSON');
  },
});

/** A fake request function that records its calls and answers with `jawab`. */
function palsu(jawab = () => balas(200, { ok: true })) {
  return vi.fn(async (alamat, opsi) => jawab(alamat, opsi));
}

/** A request that only ends when its abort signal fires. */
const tungguBatal = (_alamat, opsi) =>
  new Promise((_, tolak) => {
    opsi.signal.addEventListener('abort', () => {
      const e = new Error('aborted');
      e.name = 'AbortError';
      tolak(e);
    });
  });

beforeEach(async () => {
  localStorage.clear();
  vi.resetModules();
  api = await import('./api.js');
});

afterEach(() => {
  vi.useRealTimers();
});

describe('paths and origin', () => {
  it.each([
    ['another origin', 'http://lain.test/api/v1/produk'],
    ['protocol-relative address', '//lain.test/api/v1/produk'],
    ['other prefix', '/api/v2/produk'],
    ['prefix without slash', '/api/v1'],
    ['look-alike prefix', '/api/v1x/produk'],
    ['dot segments out of the prefix', '/api/v1/../admin'],
    ['encoded dot segments', '/api/v1/%2e%2e/admin'],
    ['page path', '/admin.html'],
    ['not text', 42],
  ])('refuses %s before any request', async (_nama, jalur) => {
    const kirim = palsu();
    api.pasangFetch(kirim);
    for (const panggil of [() => api.apiGet(jalur), () => api.apiPost(jalur, {}), () => api.apiDelete(jalur)]) {
      const e = await panggil().catch((x) => x);
      expect(e).toBeInstanceOf(Error);
      expect(e).not.toBeInstanceOf(api.GalatApi);
      expect(e.message).toContain('Alamat API ditolak');
    }
    expect(kirim).not.toHaveBeenCalled();
  });

  it('sends to the page origin until another origin is set, then only there', async () => {
    const kirim = palsu();
    api.pasangFetch(kirim);
    expect(api.asalServer()).toBe(location.origin);
    await api.apiGet('/api/v1/produk?q=teh manis');
    expect(kirim.mock.calls[0][0]).toBe(`${location.origin}/api/v1/produk?q=teh%20manis`);

    api.aturAsalServer('https://toko.test:8443/apa/saja?x=1');
    expect(api.asalServer()).toBe('https://toko.test:8443');
    await api.apiGet('/api/v1/auth/me');
    expect(kirim.mock.calls[1][0]).toBe('https://toko.test:8443/api/v1/auth/me');
    await expect(api.apiGet(`${location.origin}/api/v1/auth/me`)).rejects.toThrow('Alamat API ditolak');
    await api.apiGet('https://toko.test:8443/api/v1/terminals');
    expect(kirim).toHaveBeenCalledTimes(3);
  });

  it.each(['toko.test', '/api/v1/', '', 'about:blank'])('aturAsalServer(%j) fails with a type error', (alamat) => {
    expect(() => api.aturAsalServer(alamat)).toThrow(TypeError);
    expect(api.asalServer()).toBe(location.origin);
  });

  it('uses the page fetch until pasangFetch is called', async () => {
    const asli = globalThis.fetch;
    const f = vi.fn(async () => balas(200, { a: 1 }));
    globalThis.fetch = f;
    try {
      expect(await api.apiGet('/api/v1/x')).toEqual({ a: 1 });
      expect(f).toHaveBeenCalledOnce();
    } finally {
      globalThis.fetch = asli;
    }
  });
});

describe('headers and body', () => {
  /** @returns {Record<string, string>} */
  const kepala = (kirim, i = 0) => kirim.mock.calls[i][1].headers;

  it('sends the access token, device token and client only when present', async () => {
    const kirim = palsu();
    api.pasangFetch(kirim);

    await api.apiGet('/api/v1/a');
    expect(kepala(kirim, 0)).not.toHaveProperty('Authorization');
    expect(kepala(kirim, 0)).not.toHaveProperty('x-device-token');
    expect(kepala(kirim, 0)).not.toHaveProperty('x-client');

    localStorage.setItem('token', 'tok-kasir');
    localStorage.setItem('admin_token', 'tok-pemilik');
    localStorage.setItem('device_token', 'perangkat-1');
    api.aturKlien('windows/0.7.7');
    await api.apiGet('/api/v1/a');
    expect(kepala(kirim, 1)).toMatchObject({
      Authorization: 'Bearer tok-kasir',
      'x-device-token': 'perangkat-1',
      'x-client': 'windows/0.7.7',
    });

    await api.apiGet('/api/v1/a', { auth: false });
    expect(kepala(kirim, 2)).not.toHaveProperty('Authorization');
    expect(kepala(kirim, 2)['x-device-token']).toBe('perangkat-1');

    api.aturKunciToken('admin_token');
    await api.apiDelete('/api/v1/a');
    expect(kepala(kirim, 3).Authorization).toBe('Bearer tok-pemilik');
    expect(kirim.mock.calls[3][1].method).toBe('DELETE');
  });

  it('sends a body as JSON with its content type, and none for GET', async () => {
    const kirim = palsu();
    api.pasangFetch(kirim);
    await api.apiPost('/api/v1/sales', { total: 12500, lines: [{ qty: 1.5 }] });
    const [, opsi] = kirim.mock.calls[0];
    expect(opsi.method).toBe('POST');
    expect(opsi.body).toBe('{"total":12500,"lines":[{"qty":1.5}]}');
    expect(opsi.headers['Content-Type']).toBe('application/json');
    expect(opsi.signal).toBeInstanceOf(AbortSignal);

    await api.apiGet('/api/v1/sales');
    expect(kirim.mock.calls[1][1].body).toBeUndefined();
    expect(kirim.mock.calls[1][1].headers).not.toHaveProperty('Content-Type');
    expect(kirim.mock.calls[1][1].method).toBe('GET');
  });

  it('reads the stored tokens at every call', async () => {
    const kirim = palsu();
    api.pasangFetch(kirim);
    localStorage.setItem('token', 'lama');
    await api.apiGet('/api/v1/a');
    localStorage.removeItem('token');
    await api.apiGet('/api/v1/a');
    expect(kepala(kirim, 0).Authorization).toBe('Bearer lama');
    expect(kepala(kirim, 1)).not.toHaveProperty('Authorization');
  });
});

describe('answers and errors', () => {
  it.each([
    ['error and code of the answer', balas(409, { error: 'Stok tidak cukup', code: 'stok_kurang' }), 'Stok tidak cukup', 409, 'stok_kurang'],
    ['no error text', balas(500, { code: 'x' }), 'Gagal (500)', 500, 'x'],
    ['empty object', balas(401, {}), 'Gagal (401)', 401, null],
    ['JSON null', balas(404, null), 'Gagal (404)', 404, null],
    ['body that is no JSON', balasBukanJson(502), 'Gagal (502)', 502, null],
    ['non-text error', balas(400, { error: { x: 1 } }), 'Gagal (400)', 400, null],
  ])('a failed answer with %s gives GalatApi', async (_n, jawaban, pesan, status, code) => {
    api.pasangFetch(palsu(() => jawaban));
    const e = await api.apiGet('/api/v1/a').catch((x) => x);
    expect(e).toBeInstanceOf(api.GalatApi);
    expect(e).toBeInstanceOf(Error);
    expect([e.message, e.status, e.code]).toEqual([pesan, status, code]);
  });

  it.each([
    ['a type error', () => new TypeError('Failed to fetch')],
    ['an abort', () => Object.assign(new Error('dibatalkan'), { name: 'AbortError' })],
    ['a DOM abort', () => new DOMException('The operation was aborted.', 'AbortError')],
  ])('%s of the request function becomes GalatJaringan', async (_n, buat) => {
    const sebab = buat();
    api.pasangFetch(async () => {
      throw sebab;
    });
    const e = await api.apiPost('/api/v1/a', {}).catch((x) => x);
    expect(e).toBeInstanceOf(api.GalatJaringan);
    expect(e.network).toBe(true);
    expect(e.message).toBe('Server tidak terjangkau. Periksa jaringan toko, lalu coba lagi.');
    expect(e.cause).toBe(sebab);
  });

  it('passes any other failure through unchanged', async () => {
    const sebab = new RangeError('lain');
    api.pasangFetch(() => {
      throw sebab;
    });
    await expect(api.apiGet('/api/v1/a')).rejects.toBe(sebab);
  });

  it('a network failure while reading the body is a network error', async () => {
    api.pasangFetch(async () => ({ status: 200, ok: true, json: async () => Promise.reject(new TypeError('network')) }));
    await expect(api.apiGet('/api/v1/a')).rejects.toBeInstanceOf(api.GalatJaringan);
  });

  it('a success without JSON is null for 204, else an invalid answer', async () => {
    api.pasangFetch(palsu(() => balasBukanJson(204)));
    expect(await api.apiDelete('/api/v1/a')).toBeNull();
    api.pasangFetch(palsu(() => balasBukanJson(200)));
    const e = await api.apiGet('/api/v1/a').catch((x) => x);
    expect(e).toBeInstanceOf(api.GalatApi);
    expect([e.message, e.status]).toEqual(['Balasan server tidak valid', 200]);
  });
});

describe('time-out', () => {
  it.each([
    ['default 15000 ms', undefined, 15000],
    ['given time-out', 4000, 4000],
  ])('%s aborts the request and gives GalatJaringan', async (_n, timeout, ms) => {
    vi.useFakeTimers();
    const kirim = vi.fn(tungguBatal);
    api.pasangFetch(kirim);
    const hasil = api.apiGet('/api/v1/a', { timeout }).catch((x) => x);
    await vi.advanceTimersByTimeAsync(ms - 1);
    expect(kirim.mock.calls[0][1].signal.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    const e = await hasil;
    expect(e).toBeInstanceOf(api.GalatJaringan);
    expect(kirim.mock.calls[0][1].signal.aborted).toBe(true);
  });

  it('ends the wait even when the request function ignores the signal', async () => {
    vi.useFakeTimers();
    api.pasangFetch(() => new Promise(() => {}));
    const hasil = api.apiGet('/api/v1/a', { timeout: 1000 }).catch((x) => x);
    await vi.advanceTimersByTimeAsync(1000);
    expect(await hasil).toBeInstanceOf(api.GalatJaringan);
  });

  it('covers reading the body', async () => {
    vi.useFakeTimers();
    api.pasangFetch(async () => ({ status: 200, ok: true, json: () => new Promise(() => {}) }));
    const hasil = api.apiGet('/api/v1/a', { timeout: 500 }).catch((x) => x);
    await vi.advanceTimersByTimeAsync(500);
    expect(await hasil).toBeInstanceOf(api.GalatJaringan);
  });

  it('leaves no timer behind after an answer', async () => {
    vi.useFakeTimers();
    api.pasangFetch(palsu());
    await api.apiGet('/api/v1/a');
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('cekServer', () => {
  it('asks the health path without credentials or access token', async () => {
    localStorage.setItem('token', 'rahasia');
    localStorage.setItem('device_token', 'perangkat-1');
    const kirim = palsu(() => balas(200, { ok: true, situs_url: 'https://tamru.test' }));
    api.pasangFetch(kirim);
    const ms = await api.cekServer();
    expect(Number.isInteger(ms) && ms >= 1).toBe(true);
    const [alamat, opsi] = kirim.mock.calls[0];
    expect(alamat).toBe(`${location.origin}/api/v1/health`);
    expect(opsi.method).toBe('GET');
    expect(opsi.credentials).toBe('omit');
    expect(opsi.headers).not.toHaveProperty('Authorization');
    expect(opsi.headers).not.toHaveProperty('x-client');

    api.aturKlien('windows/0.7.7');
    await api.cekServer();
    expect(kirim.mock.calls[1][1].headers['x-client']).toBe('windows/0.7.7');
    expect(kirim.mock.calls[1][1].headers).not.toHaveProperty('Authorization');

    api.aturAsalServer('https://toko.test/');
    await api.cekServer();
    expect(kirim.mock.calls[2][0]).toBe('https://toko.test/api/v1/health');
    await api.cekServer('http://cadangan.test:8080/');
    expect(kirim.mock.calls[3][0]).toBe('http://cadangan.test:8080/api/v1/health');
  });

  it('gives the round trip in whole milliseconds', async () => {
    let t = 1000;
    vi.spyOn(performance, 'now').mockImplementation(() => t);
    api.pasangFetch(async () => {
      t += 12.6;
      return balas(200, { ok: true });
    });
    expect(await api.cekServer()).toBe(13);
    api.pasangFetch(async () => balas(200, { ok: true }));
    expect(await api.cekServer()).toBe(1);
    vi.restoreAllMocks();
  });

  it.each([
    ['ok false', { ok: false }],
    ['ok as text', { ok: 'true' }],
    ['null', null],
    ['a list', [true]],
    ['a text', 'ok'],
  ])('an answer with %s is invalid', async (_n, data) => {
    api.pasangFetch(palsu(() => balas(200, data)));
    await expect(api.cekServer()).rejects.toThrow(/^Balasan server tidak valid$/);
  });

  it('a body that is no JSON is invalid, a failed status is GalatApi', async () => {
    api.pasangFetch(palsu(() => balasBukanJson(200)));
    await expect(api.cekServer()).rejects.toThrow('Balasan server tidak valid');
    api.pasangFetch(palsu(() => balas(503, { error: 'Sedang perawatan' })));
    const e = await api.cekServer().catch((x) => x);
    expect(e).toBeInstanceOf(api.GalatApi);
    expect([e.message, e.status]).toEqual(['Sedang perawatan', 503]);
    api.pasangFetch(palsu(() => balasBukanJson(500)));
    expect((await api.cekServer().catch((x) => x)).message).toBe('Gagal (500)');
  });

  it('gives up after 5000 ms with GalatJaringan', async () => {
    vi.useFakeTimers();
    api.pasangFetch(tungguBatal);
    const hasil = api.cekServer().catch((x) => x);
    await vi.advanceTimersByTimeAsync(4999);
    await vi.advanceTimersByTimeAsync(1);
    expect(await hasil).toBeInstanceOf(api.GalatJaringan);
  });
});

describe('helpers', () => {
  it('ambilTokenPerangkat gives the stored device token or null', () => {
    expect(api.ambilTokenPerangkat()).toBeNull();
    localStorage.setItem('device_token', '');
    expect(api.ambilTokenPerangkat()).toBeNull();
    localStorage.setItem('device_token', 'abc');
    expect(api.ambilTokenPerangkat()).toBe('abc');
  });

  it('jadiError keeps errors and turns other values into errors', () => {
    const e = new api.GalatApi('x', 400);
    expect(api.jadiError(e)).toBe(e);
    expect(api.jadiError('Printer struk belum dipilih').message).toBe('Printer struk belum dipilih');
    expect(api.jadiError(404).message).toBe('404');
    expect(api.jadiError(null).message).toBe('null');
    expect(api.jadiError({ message: 'dari jembatan' }).message).toBe('dari jembatan');
    expect(api.jadiError('x')).toBeInstanceOf(Error);
  });
});
