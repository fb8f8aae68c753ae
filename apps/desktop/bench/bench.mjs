// The benchmark suite: start-up, memory, the command bridge, printing, the
// HTTP bridge and the carried files, each against what a user would pick
// instead, pair by pair in alternating runs. Prints one table; never fails
// on a figure. Run through scripts/bench.sh.
import { execFile } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { startCups, startDisplay } from '../tests/e2e/harness.mjs';
import { Arrivals } from './lib/capture.mjs';
import { CALLS, FILES, GETS, NO_QUEUE, PRINT } from './lib/page-work.mjs';
import { nowEpoch } from './lib/procs.mjs';
import { openBare, openChromium, openOurs } from './lib/sessions.mjs';
import { BUILD, LARGE, SHELL_BENCH, SMALL, bridgeModule, distFiles, startServer } from './lib/setup.mjs';
import { Row, median, table } from './lib/stats.mjs';
import * as startup from './lib/startup.mjs';

const run = promisify(execFile);
const RUNS = Math.max(1, Number(process.env.BENCH_RUNS ?? 7));
const log = (...a) => console.error('bench:', ...a);

const asError = (e) => (e instanceof Error ? e : new Error(String(e)));

/** What `f` gives, or what it failed with as an Error sample. */
async function safe(f) {
  try {
    return await f();
  } catch (e) {
    return asError(e);
  }
}

/** Runs both sides of a pair in the given order; a failed side gives an Error sample. */
async function both(first, second) {
  const a = await safe(first);
  const b = await safe(second);
  return [a, b];
}

/** A pair run in alternating order: ours first in even rounds. */
async function pair(round, ours, peer) {
  if (round % 2 === 0) return both(ours, peer);
  const [p, o] = await both(peer, ours);
  return [o, p];
}

/** A receipt of about 1.5 KB as the front end sends it: ESC @, 32-column lines, feed and cut. */
function receipt() {
  const lines = ['        TOKO SEMBAKO MAJU', '    Jl. Pasar Baru No. 12', '      Telp 0812-3456-7890', '-'.repeat(32)];
  for (let i = 1; i <= 22; i++) {
    lines.push(`Barang nomor ${String(i).padStart(2, '0')} kemasan`);
    lines.push(`  ${i} x 12.500`.padEnd(22) + `${(i * 12500).toLocaleString('id-ID')}`.padStart(10));
  }
  lines.push('-'.repeat(32), 'TOTAL'.padEnd(20) + '1.700.000'.padStart(12), 'Terima kasih, selamat belanja');
  const bytes = [0x1b, 0x40];
  for (const l of lines) for (const c of `${l}\n`) bytes.push(c.charCodeAt(0) & 0x7f);
  for (let i = 0; i < 4; i++) bytes.push(0x0a);
  bytes.push(0x1d, 0x56, 0x42, 0x00);
  return bytes;
}

async function measureStartup(display, origin, rows) {
  const dcl = [new Row('start-up', 'process start → DOMContentLoaded', 'ms', 'MiniBrowser', 0.9),
    new Row('start-up', 'process start → DOMContentLoaded', 'ms', 'Chromium --app', 0.6)];
  const fcp = [new Row('start-up', 'process start → first contentful paint', 'ms', 'MiniBrowser', null),
    new Row('start-up', 'process start → first contentful paint', 'ms', 'Chromium --app', null)];
  const mem = [new Row('memory', 'PSS of the process tree, page idle', 'MiB', 'MiniBrowser', 1.0),
    new Row('memory', 'PSS of the process tree, page idle', 'MiB', 'Chromium --app', null)];
  const phases = new Map();
  const kinds_ = new Map();
  const kindRow = (kind) => {
    if (!kinds_.has(kind)) kinds_.set(kind, new Row('memory', `  of which ${kind}`, 'MiB', 'MiniBrowser', null));
    return kinds_.get(kind);
  };
  const kinds = [() => startup.ours(display), () => startup.miniBrowser(display, origin), () => startup.chromiumApp(display, origin)];
  for (let r = 0; r < RUNS; r++) {
    log(`start-up run ${r + 1}/${RUNS}`);
    const got = [];
    for (let k = 0; k < 3; k++) {
      const i = (k + r) % 3;
      got[i] = await safe(kinds[i]);
    }
    const pick = (x, key) => (x instanceof Error ? x : x[key]);
    for (let p = 0; p < 2; p++) {
      dcl[p].add(pick(got[0], 'dcl'), pick(got[p + 1], 'dcl'));
      fcp[p].add(pick(got[0], 'fcp'), pick(got[p + 1], 'fcp'));
      mem[p].add(got[0] instanceof Error ? got[0] : got[0].memory.mib, got[p + 1] instanceof Error ? got[p + 1] : got[p + 1].memory.mib);
    }
    if (!(got[0] instanceof Error) && !(got[1] instanceof Error)) {
      const names = new Set([...Object.keys(got[0].memory.byKind), ...Object.keys(got[1].memory.byKind)]);
      for (const kind of names) kindRow(kind).add(got[0].memory.byKind[kind] ?? 0, got[1].memory.byKind[kind] ?? 0);
    }
    if (!(got[0] instanceof Error)) {
      const marks = { ...got[0].phases, 'navigation start (page timeOrigin)': got[0].navStart, DOMContentLoaded: got[0].dcl };
      for (const [name, t] of Object.entries(marks)) {
        if (!phases.has(name)) phases.set(name, []);
        phases.get(name).push(t);
      }
    }
  }
  rows.push(...dcl, ...fcp, mem[0], ...kinds_.values(), mem[1]);
  // Our start-up by phase: time since process start, and the step from the phase before.
  const ordered = [...phases.entries()].sort((a, b) => median(a[1]) - median(b[1]));
  let before = 0;
  for (const [name, ts] of ordered) {
    const m = median(ts);
    const row = new Row('start-up phases', `${name} (step +${(m - before).toFixed(0)} ms)`, 'ms', '', null);
    for (const t of ts) row.add(t, NaN);
    rows.push(row);
    before = m;
  }
}

/** The parts of the rounds: `parts` holds those of bridge, print, http and files to run. */
async function measureRounds(display, origin, cups, rows, parts) {
  const row = (section, what, unit, peer, target) => {
    const r = new Row(section, what, unit, peer, target);
    rows.push(r);
    return r;
  };
  const firstRow = rows.length;
  const bridgeRows = parts.has('bridge') && {
    seq: row('command bridge', '1,000 sequential plugin:app|version', 'ms', 'bare reply handler', 1.2),
    conc: row('command bridge', '100 plugin:app|version at once', 'ms', 'bare reply handler', 1.5),
  };
  const rc = receipt();
  const sizes = [
    ['receipt', rc.length, 1.2],
    ['64 KB', 64 * 1024, null],
    ['1 MiB', 1024 * 1024, 2],
  ];
  const prints = !parts.has('print') ? [] : sizes.map(([name, size, target]) => ({
    size,
    total: row('printing', `cetak_raw ${name} (${size} B) → capture file`, 'ms', 'lp -o raw', target),
    transport: row('printing', `  ${name}: the same call to a queue that does not exist (page, relay, shell reading it, one cupsd look-up; no job)`, 'ms', '', null),
    answer: row('printing', `  ${name}: call → answer (page, relay, shell, job handed to cupsd)`, 'ms', '', null),
    spool: row('printing', `  ${name}: answer → capture file (cupsd, backend; below 0 when the file landed first)`, 'ms', '', null),
  }));
  const http = parts.has('http') && {
    seq: [row('HTTP bridge', '200 sequential 1 KB GETs', 'ms', "web view's own fetch", 1.5),
      row('HTTP bridge', '200 sequential 1 KB GETs', 'ms', "Chromium's fetch", null)],
    conc: [row('HTTP bridge', '200 concurrent 1 KB GETs', 'ms', "web view's own fetch", 1.2),
      row('HTTP bridge', '200 concurrent 1 KB GETs', 'ms', "Chromium's fetch", null)],
    large: [row('HTTP bridge', 'one 10 MiB download', 'ms', "web view's own fetch", 3),
      row('HTTP bridge', 'one 10 MiB download', 'ms', "Chromium's fetch", null)],
  };
  const files = parts.has('files') && row('carried files', 'fetch every carried file once (in the page)', 'ms', "web view's own fetch, loopback", null);

  const bridge = bridgeModule();
  const paths = distFiles();
  const arrivals = cups && new Arrivals(join(cups.dir, 'capture', 'bench'));
  // The bytes `lp` sends: the same as the page's, one file per size.
  const scratch = join(display.dir, 'lp');
  mkdirSync(scratch, { recursive: true });
  for (const p of prints) {
    p.file = join(scratch, `data-${p.size}`);
    writeFileSync(p.file, Buffer.from(Array.from({ length: p.size }, (_, i) => rc[i % rc.length])));
  }
  const lpEnv = { ...process.env, CUPS_SERVER: display.env.CUPS_SERVER };
  const needsBare = parts.has('bridge') || parts.has('http') || parts.has('files');
  const warm = { url: `${origin}/_bench/kb`, size: SMALL };

  try {
    for (let r = 0; r < RUNS; r++) {
      log(`bridge, printing and HTTP run ${r + 1}/${RUNS}`);
      let ours, bare, chrome;
      try {
        ours = await openOurs(display);
        if (needsBare) bare = await openBare(display, origin);
        if (http) chrome = await openChromium(display, origin);
      } catch (e) {
        const err = asError(e);
        for (const x of rows.slice(firstRow)) x.add(err, err);
        await Promise.all([ours?.stop(), bare?.stop(), chrome?.stop()].filter(Boolean));
        continue;
      }
      try {
        if (bridgeRows) {
          bridgeRows.seq.add(...(await pair(r, () => ours.run(CALLS, { kind: 'bridge', n: 1000 }), () => bare.run(CALLS, { kind: 'bare', n: 1000 }))));
          bridgeRows.conc.add(...(await pair(r, () => ours.run(CALLS, { kind: 'bridge', n: 100, batches: 10 }), () => bare.run(CALLS, { kind: 'bare', n: 100, batches: 10 }))));
        }

        for (const p of prints) {
          let parts = null;
          const viaShell = async () => {
            const got = await ours.run(PRINT, { receipt: rc, size: p.size });
            const landed = await arrivals.next();
            if (landed.size !== p.size) throw new Error(`captured ${landed.size} of ${p.size} bytes`);
            parts = { answer: got.answered - got.t0, spool: landed.time - got.answered };
            parts.transport = await ours.run(NO_QUEUE, { receipt: rc, size: p.size });
            return landed.time - got.t0;
          };
          const viaLp = async () => {
            const t0 = nowEpoch();
            await run('lp', ['-d', 'bench', '-o', 'raw', p.file], { env: lpEnv });
            const landed = await arrivals.next();
            if (landed.size !== p.size) throw new Error(`captured ${landed.size} of ${p.size} bytes`);
            return landed.time - t0;
          };
          p.total.add(...(await pair(r, viaShell, viaLp)));
          p.transport.add(parts ? parts.transport : new Error('print failed'), NaN);
          p.answer.add(parts ? parts.answer : new Error('print failed'), NaN);
          p.spool.add(parts ? parts.spool : new Error('print failed'), NaN);
        }

        const gets = !http ? [] : [
          [http.seq, { url: `${origin}/_bench/kb`, n: 200, concurrent: false, expect: SMALL }],
          [http.conc, { url: `${origin}/_bench/kb`, n: 200, concurrent: true, expect: SMALL }],
          [http.large, { url: `${origin}/_bench/10m`, n: 1, concurrent: false, expect: LARGE }],
        ];
        for (const [pairRows, arg] of gets) {
          const own = { ...arg, warm, bridge: null };
          const [o, b] = await pair(r, () => ours.run(GETS, { ...arg, warm, bridge }), () => bare.run(GETS, own));
          const c = await safe(() => chrome.run(GETS, own));
          pairRows[0].add(o, b);
          pairRows[1].add(o, c);
        }

        if (files) {
          files.add(...(await pair(r, () => ours.run(FILES, { paths, passes: 5 }), async () => {
            await bare.navigate(`${origin}/_bench/page.html`);
            return bare.run(FILES, { paths, passes: 5 });
          })));
        }
      } finally {
        await ours.stop();
        await bare?.stop();
        await chrome?.stop();
      }
    }
  } finally {
    arrivals?.close();
  }
}

async function measureShell(rows) {
  log('shell micro-benchmarks');
  let results;
  try {
    const { stdout } = await run(SHELL_BENCH, ['--benchmark_format=json', '--benchmark_min_time=0.5'], { maxBuffer: 1 << 24 });
    results = JSON.parse(stdout).benchmarks;
  } catch (e) {
    const row = new Row('shell', 'micro-benchmarks', 'ms', '', null);
    row.add(asError(e), NaN);
    rows.push(row);
    return;
  }
  const ms = (b) => b.real_time * (b.time_unit === 'ms' ? 1 : b.time_unit === 'us' ? 1e-3 : b.time_unit === 'ns' ? 1e-6 : 1e3);
  for (const b of results) {
    if (b.name === 'serve_every_carried_file') {
      const size = new Row('carried files', `stored bytes against file bytes (${b.files} files)`, 'KiB', 'file bytes', null);
      size.add(b.stored_bytes / 1024, b.file_bytes / 1024);
      const serve = new Row('carried files', 'serve every carried file once (shell, decompress + policy)', 'ms', '', null);
      serve.add(ms(b), NaN);
      rows.push(size, serve);
    } else {
      const [name, arg] = b.name.split('/');
      const what = name === 'read_print_message' ? "shell: read the relay's message (call JSON, Base64 back to a JSON array)" : 'shell: read data as bytes';
      const row = new Row('printing', `  ${what}, ${arg} B`, 'ms', '', null);
      row.add(ms(b), NaN);
      rows.push(row);
    }
  }
}

const ROUND_PARTS = ['bridge', 'print', 'http', 'files'];

/** The sections BENCH_ONLY names (all by default); "rounds" stands for bridge, print, http and files. */
function sections() {
  const named = (process.env.BENCH_ONLY || 'startup,rounds,shell').split(',').map((x) => x.trim()).filter(Boolean);
  const out = new Set(named.flatMap((x) => (x === 'rounds' ? ROUND_PARTS : [x])));
  const known = new Set(['startup', 'shell', ...ROUND_PARTS]);
  const unknown = [...out].filter((x) => !known.has(x));
  if (unknown.length) throw new Error(`BENCH_ONLY: unknown section ${unknown.join(', ')} (known: startup, rounds, ${ROUND_PARTS.join(', ')}, shell)`);
  return out;
}

async function main() {
  const rows = [];
  const only = sections();
  const parts = new Set(ROUND_PARTS.filter((x) => only.has(x)));
  const display = await startDisplay();
  const server = await startServer();
  let cups;
  try {
    if (only.has('startup')) await measureStartup(display, server.origin, rows);
    if (parts.size) {
      if (parts.has('print')) cups = await startCups(display, ['bench']);
      await measureRounds(display, server.origin, cups, rows, parts);
    }
    if (only.has('shell')) await measureShell(rows);
  } finally {
    await cups?.stop();
    await server.close();
    await display.stop();
  }
  const text = `${table(rows)}\n\nMedian ±spread (half the interquartile range, % of the median) over ${RUNS} alternating runs; ratio = ours / peer, run by run.\n`;
  writeFileSync(join(BUILD, 'bench-table.md'), text);
  console.log(text);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
