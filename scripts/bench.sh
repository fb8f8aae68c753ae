#!/usr/bin/env bash
# Builds the program and the benchmark suite's own programs, then runs the
# suite (apps/desktop/bench/bench.mjs) and prints its table; the table is
# also written to $BUILD_DIR/bench-table.md. Not a test: it never fails on a
# figure, and CI does not run it. BENCH_RUNS (default 7) sets the number of
# alternating runs; BENCH_ONLY picks sections: startup, bridge, print, http,
# files (rounds stands for those four) and shell, e.g. BENCH_ONLY=bridge,print.
set -euo pipefail
cd "$(dirname "$0")/.."
export BUILD_DIR=${BUILD_DIR:-apps/desktop/build}
bash scripts/install-deps.sh
bash scripts/build.sh
cmake --build "$BUILD_DIR" -j"$(nproc)" --target bench
LINTARA_BUILD_DIR="$BUILD_DIR" node apps/desktop/bench/bench.mjs
