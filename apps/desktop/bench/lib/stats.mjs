// Medians, spreads and pair-by-pair ratios, and the one table they make.

/** @param {number[]} xs */
export function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  if (s.length === 0) return NaN;
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

/** Spread: half the distance between the lower and upper quartile, relative to the median, in per cent. */
export function spread(xs) {
  const s = [...xs].sort((a, b) => a - b);
  if (s.length < 2) return 0;
  const q = (p) => {
    const i = (s.length - 1) * p;
    const lo = Math.floor(i);
    return s[lo] + (s[Math.ceil(i)] - s[lo]) * (i - lo);
  };
  const m = median(s);
  return m === 0 ? 0 : ((q(0.75) - q(0.25)) / 2 / Math.abs(m)) * 100;
}

/**
 * One measured pair: `ours[i]` and `peer[i]` come from the same round.
 * A sample is a number, or an Error when that measurement failed.
 */
export class Row {
  constructor(section, what, unit, peerName, target) {
    Object.assign(this, { section, what, unit, peerName, target, ours: [], peer: [] });
  }

  add(ours, peer) {
    this.ours.push(ours);
    this.peer.push(peer);
  }
}

const isNum = (x) => typeof x === 'number' && Number.isFinite(x);

function figure(xs, unit) {
  const ok = xs.filter(isNum);
  if (ok.length === 0) return 'failed';
  const m = median(ok);
  const digits = Math.abs(m) >= 100 ? 0 : Math.abs(m) >= 10 ? 1 : 2;
  return `${m.toFixed(digits)} ${unit} ±${spread(ok).toFixed(0)}%`;
}

/** The row's cells: figures, ratio, target and verdict. */
export function cells(row) {
  const failures = [...row.ours, ...row.peer].filter((x) => x instanceof Error);
  const ratios = row.ours.map((o, i) => (isNum(o) && isNum(row.peer[i]) && row.peer[i] !== 0 ? o / row.peer[i] : null));
  const good = ratios.filter(isNum);
  const hasPeer = row.peerName !== '';
  const ratio = hasPeer && good.length ? median(good) : null;
  let verdict = '';
  if (failures.length) {
    verdict = `FAILED ${failures.length}×: ${failures[0].message.replace(/\s+/g, ' ').slice(0, 80)}`;
  } else if (row.target != null && ratio != null) {
    verdict = ratio <= row.target ? 'met' : `missed by ${((ratio / row.target - 1) * 100).toFixed(0)}%`;
  }
  return {
    section: row.section,
    what: row.what,
    ours: figure(row.ours, row.unit),
    peer: hasPeer ? `${row.peerName}: ${figure(row.peer, row.unit)}` : '',
    ratio: ratio == null ? (hasPeer ? 'failed' : '') : `${ratio.toFixed(2)} ±${spread(good).toFixed(0)}%`,
    target: row.target == null ? '' : `≤ ${row.target}`,
    verdict,
    runs: good.length || row.ours.filter(isNum).length,
  };
}

/** A Markdown table of every row. */
export function table(rows) {
  const head = ['section', 'what', 'ours', 'peer', 'ratio', 'target', 'verdict', 'runs'];
  const lines = [`| ${head.join(' | ')} |`, `|${head.map(() => '---').join('|')}|`];
  for (const row of rows) {
    const c = cells(row);
    lines.push(`| ${head.map((h) => String(c[h]).replace(/\|/g, '/')).join(' | ')} |`);
  }
  return lines.join('\n');
}
