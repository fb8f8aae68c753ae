// The work run inside the pages, each the source of an async function of
// one argument that gives milliseconds measured with the page's own clock.

/** `n` calls one after the other, or `batches` rounds of `n` at once (time per round). */
export const CALLS = `async ({ kind, n, batches }) => {
  const call = kind === 'bridge'
    ? () => window.__LINTARA__.invoke('plugin:app|version', {})
    : () => window.webkit.messageHandlers.bare.postMessage('version');
  for (let i = 0; i < 20; i++) await call();
  const t = performance.now();
  if (batches) {
    for (let b = 0; b < batches; b++) await Promise.all(Array.from({ length: n }, call));
    return (performance.now() - t) / batches;
  }
  for (let i = 0; i < n; i++) await call();
  return performance.now() - t;
}`;

/** GETs through the HTTP bridge module (bridge: its path) or the page's own fetch. */
export const GETS = `async ({ bridge, url, warm, n, concurrent, expect }) => {
  const f = bridge ? (await import(bridge)).fetch : window.fetch.bind(window);
  const get = async (address, size) => {
    const r = await f(address, { cache: 'no-store' });
    const b = await r.arrayBuffer();
    if (b.byteLength !== size) throw new Error('got ' + b.byteLength + ' of ' + size + ' bytes');
  };
  for (let i = 0; i < 5; i++) await get(warm.url, warm.size);
  const t = performance.now();
  if (concurrent) await Promise.all(Array.from({ length: n }, () => get(url, expect)));
  else for (let i = 0; i < n; i++) await get(url, expect);
  return performance.now() - t;
}`;

/** Every given path fetched once from the page's own origin, `passes` times (time per pass). */
export const FILES = `async ({ paths, passes }) => {
  const once = async () => {
    for (const p of paths) await (await fetch(p, { cache: 'no-store' })).arrayBuffer();
  };
  await once();
  const t = performance.now();
  for (let i = 0; i < passes; i++) await once();
  return (performance.now() - t) / passes;
}`;

/** One cetak_raw of \`size\` bytes (the receipt repeated); wall-clock times of the call and its answer. */
export const PRINT = `async ({ receipt, size }) => {
  const data = new Array(size);
  for (let i = 0; i < size; i++) data[i] = receipt[i % receipt.length];
  const t0 = performance.timeOrigin + performance.now();
  await window.__LINTARA__.invoke('cetak_raw', { printer: 'bench', data });
  return { t0, answered: performance.timeOrigin + performance.now() };
}`;

/**
 * The same call as PRINT to a queue that does not exist: it crosses the
 * bridge, the shell reads it and its task reads the bytes, and the spooler
 * refuses it on its first look-up, so no job starts.
 */
export const NO_QUEUE = `async ({ receipt, size }) => {
  const data = new Array(size);
  for (let i = 0; i < size; i++) data[i] = receipt[i % receipt.length];
  const t0 = performance.now();
  const refused = await window.__LINTARA__.invoke('cetak_raw', { printer: 'bench-tidak-ada', data }).then(() => 'printed', (e) => e);
  const took = performance.now() - t0;
  if (!String(refused).startsWith('Printer "bench-tidak-ada" tidak bisa dibuka')) throw new Error(String(refused));
  return took;
}`;
