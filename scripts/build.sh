#!/usr/bin/env bash
# Builds the front end and the shell. BUILD_DIR (default apps/desktop/build)
# and CMAKE_ARGS choose where and how.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-apps/desktop/build}

(cd web && npm ci --no-audit --no-fund --loglevel=error && npx vite build --logLevel warn)
# shellcheck disable=SC2086
cmake -S apps/desktop -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
