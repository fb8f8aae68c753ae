// Processes the suite starts: their whole tree's memory, and ending them.
import { readdirSync, readFileSync } from 'node:fs';

/** Parent of every process, read from /proc/<pid>/stat. */
function parents() {
  const map = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      map.set(Number(name), Number(fields[1]));
    } catch {
      // Gone meanwhile.
    }
  }
  return map;
}

/** The process and all its descendants. */
export function tree(root) {
  const ppid = parents();
  const found = [root];
  for (let i = 0; i < found.length; i++) {
    for (const [pid, parent] of ppid) if (parent === found[i]) found.push(pid);
  }
  return found;
}

/**
 * Proportional set size of the whole tree in MiB, with the share of each
 * kind of process: the one started ("UI process") and the others by name.
 */
export function treePss(root) {
  let kib = 0;
  const byKind = {};
  const pids = tree(root);
  for (const pid of pids) {
    try {
      const m = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
      if (!m) continue;
      const kind = pid === root ? 'UI process' : readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      kib += Number(m[1]);
      byKind[kind] = (byKind[kind] ?? 0) + Number(m[1]) / 1024;
    } catch {
      // Gone meanwhile.
    }
  }
  return { mib: kib / 1024, processes: pids.length, byKind };
}

/** Ends a process group the suite started (its leader's id) and waits for the leader. */
export async function endGroup(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const gone = new Promise((r) => child.once('exit', r));
  try {
    process.kill(-child.pid, 'SIGTERM');
  } catch {
    return;
  }
  const timer = setTimeout(() => {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {
      // Already gone.
    }
  }, 3000);
  await gone;
  clearTimeout(timer);
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Wall-clock milliseconds with sub-millisecond resolution, comparable with a page's timeOrigin. */
export const nowEpoch = () => performance.timeOrigin + performance.now();

/** CLOCK_MONOTONIC in milliseconds, the clock of the shell's phase lines. */
export const nowMono = () => Number(process.hrtime.bigint()) / 1e6;
