// The page side of the shell's command bridge (carried by the shell, not by
// the front-end build): the call texts it hands to the relay, the long byte
// arrays it takes out of the arguments, and how it settles the answers.
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';

const skrip = readFileSync(
  resolve(dirname(fileURLToPath(import.meta.url)), '../../../apps/desktop/src/shell/page-scripts/bridge.js'),
  'utf8',
);

/** @type {string[]} */
let sent;
/** What the relay does with the next call: nothing, or answer with a text. */
let reply;

beforeAll(() => {
  window.eval(skrip);
  document.addEventListener('lintara:call', (e) => {
    const detail = /** @type {CustomEvent} */ (e).detail;
    sent.push(detail);
    if (reply !== null) {
      const id = detail.slice(0, detail.indexOf(' '));
      document.dispatchEvent(new CustomEvent('lintara:answer', { detail: `${id} ${reply}` }));
    }
  });
});

beforeEach(() => {
  sent = [];
  reply = '1null';
});

const invoke = (cmd, args) => /** @type {any} */ (globalThis).__LINTARA__.invoke(cmd, args);

/** The call text and Base64 texts of the one call sent. */
function lastCall() {
  expect(sent).toHaveLength(1);
  const [call, ...texts] = sent[0].slice(sent[0].indexOf(' ') + 1).split('\n');
  return { call: JSON.parse(call), texts };
}

/** Puts every packed array back at its path, as the shell does. */
function unpack({ call, texts }) {
  let args = call.args;
  (call.bytes ?? []).forEach((path, i) => {
    const bytes = [...Buffer.from(texts[i], 'base64')];
    const keys = path.split('/').slice(1).map((k) => k.replaceAll('~1', '/').replaceAll('~0', '~'));
    if (keys.length === 0) {
      expect(args).toBeNull();
      args = bytes;
      return;
    }
    let at = args;
    for (const k of keys.slice(0, -1)) at = at[k];
    expect(at[keys.at(-1)]).toBeNull();
    at[keys.at(-1)] = bytes;
  });
  return args;
}

const bytes = (n, from = 0) => Array.from({ length: n }, (_, i) => (from + i * 37) % 256);

describe('command bridge page script', () => {
  it('sends a plain call as the JSON text of {cmd, args}', async () => {
    await invoke('plugin:app|version', {});
    expect(sent[0]).toMatch(/^\S+ \{"cmd":"plugin:app\|version","args":\{\}\}$/);
    await invoke('daftar_printer');
    expect(sent[1].slice(sent[1].indexOf(' ') + 1)).toBe('{"cmd":"daftar_printer","args":{}}');
  });

  const withToJSON = { toJSON: () => ({ d: bytes(600) }) };
  const shared = bytes(512);
  const cases = [
    ['an array below the threshold stays JSON', { printer: 'P', data: bytes(511) }, []],
    ['an array at the threshold is packed', { printer: 'P', data: bytes(512) }, ['/data']],
    ['a 1 MiB array is packed', { printer: 'P', data: bytes(1 << 20) }, ['/data']],
    ['256 keeps an array JSON', { data: [...bytes(600), 256] }, []],
    ['1.5 keeps an array JSON', { data: [1.5, ...bytes(600)] }, []],
    ['-1 keeps an array JSON', { data: [...bytes(300), -1, ...bytes(300)] }, []],
    ['a string keeps an array JSON', { data: [...bytes(600), '1'] }, []],
    ['null keeps an array JSON', { data: [...bytes(600), null] }, []],
    ['a hole keeps an array JSON', { data: [...bytes(600), , 1] }, []], // eslint-disable-line no-sparse-arrays
    ['a typed array is not an array', { data: new Uint8Array(600) }, []],
    ['every depth, keys escaped', { a: { 'x/y': bytes(512), 'm~n': [1, bytes(700)] } }, ['/a/x~1y', '/a/m~0n/1']],
    ['an array of arrays', { rows: [bytes(512, 1), bytes(10), bytes(513, 2)] }, ['/rows/0', '/rows/2']],
    ['what toJSON gives', { o: withToJSON }, ['/o/d']],
    ['the same array twice', { a: shared, b: { c: shared } }, ['/a', '/b/c']],
    ['the whole args', bytes(600), ['']],
  ];
  it.each(cases)('%s', async (_, args, paths) => {
    await invoke('cetak_raw', args);
    const got = lastCall();
    expect(got.call.cmd).toBe('cetak_raw');
    expect(got.call.bytes ?? []).toEqual(paths);
    expect(got.texts).toHaveLength(paths.length);
    expect(unpack(got)).toEqual(JSON.parse(JSON.stringify(args)));
  });

  it('packs every byte value as standard padded Base64', async () => {
    const all = Array.from({ length: 1024 }, (_, i) => i % 256);
    await invoke('cetak_raw', { data: all.slice(0, 1022) });
    expect(lastCall().texts).toEqual([Buffer.from(all.slice(0, 1022)).toString('base64')]);
  });

  it('rejects with the text of what JSON cannot carry, sending nothing', async () => {
    const loop = {};
    loop.self = loop;
    await expect(invoke('x', loop)).rejects.toBeTypeOf('string');
    await expect(invoke('x', { n: 1n })).rejects.toMatch(/BigInt/);
    expect(sent).toEqual([]);
  });

  it('settles each call with its own answer', async () => {
    reply = null;
    const first = invoke('a', {});
    const second = invoke('b', {});
    const [id1, id2] = sent.map((d) => d.slice(0, d.indexOf(' ')));
    expect(id1).not.toBe(id2);
    const answer = (detail) => document.dispatchEvent(new CustomEvent('lintara:answer', { detail }));
    answer(`someone-else 1"x"`);
    answer(`${id2} 0Command b not found`);
    answer(`${id1} 1{"printers":["A"],"bawaan":null}`);
    answer(`${id1} 1"late"`);
    await expect(first).resolves.toEqual({ printers: ['A'], bawaan: null });
    await expect(second).rejects.toBe('Command b not found');
  });
});
