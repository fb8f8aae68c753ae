// Arrival times of the jobs a capture queue of the private cupsd writes.
import { watch, existsSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { nowEpoch, sleep } from './procs.mjs';

export class Arrivals {
  constructor(folder) {
    this.folder = folder;
    this.seen = new Set(readdirSync(folder).filter((f) => /^\d+$/.test(f)));
    this.times = new Map();
    this.watcher = watch(folder, (event, name) => {
      if (name && /^\d+$/.test(name) && !this.times.has(name) && existsSync(join(folder, name))) {
        this.times.set(name, nowEpoch());
      }
    });
  }

  /** The next job that lands: its arrival time and size. */
  async next(limitMs = 30000) {
    const end = Date.now() + limitMs;
    for (;;) {
      for (const [name, time] of this.times) {
        if (this.seen.has(name)) continue;
        this.seen.add(name);
        return { time, size: statSync(join(this.folder, name)).size };
      }
      if (Date.now() > end) throw new Error('no job reached the capture queue');
      await sleep(1);
    }
  }

  close() {
    this.watcher.close();
  }
}
