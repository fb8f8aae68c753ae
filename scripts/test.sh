#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test:
# the front end's type check, module tests and browser tests, the shell's
# unit tests, the real window under Xvfb, and (in CI, or with SANITIZE=1)
# the shell's unit tests and the window tests of the network loop, the
# command bridge and the exit once more under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The window tests talk to a store-server double at the default built-in address.
unset LINTARA_STORE_SERVER
bash scripts/build.sh

status=0
step() {
  local name=$1
  shift
  echo "=== $name"
  if ! "$@"; then
    echo "=== $name FAILED"
    status=1
  fi
}

step "shell: formatting" bash -c 'find apps/desktop/src apps/desktop/tools \( -name "*.cpp" -o -name "*.hpp" \) -print0 | xargs -0 clang-format --dry-run --Werror'
step "front end: type check" bash -c 'cd web && npm run --silent check'
step "front end: module tests" bash -c 'cd web && npx vitest run'
step "front end: browser tests" bash -c 'cd web && node --test --test-concurrency=1 e2e/'
step "shell: unit tests" ctest --test-dir apps/desktop/build --output-on-failure -j"$(nproc)" --timeout 300
step "shell: real window" node --test --test-concurrency=1 apps/desktop/tests/e2e/

# The window tests that drive the network loop (the HTTP bridge, held
# bodies, the page's requests, the updater), the command bridge, the web
# process's end and the exit, against the sanitized program; bridge-body
# stays out, since its bound on the shell's memory does not hold with
# AddressSanitizer's quarantine. Reports go to files in a fresh folder
# (the program's standard error goes to WebKitWebDriver's log); any file
# there fails the step, also one that the program's exit cut short (its
# status may then be 0). Leak checks are off: GTK and WebKit keep memory
# until the process ends by design.
sanitized_window_tests() {
  local reports rc=0
  reports=$(mktemp -d)
  env LINTARA_PROGRAM=apps/desktop/build-asan/lintara-windows \
    ASAN_OPTIONS="detect_leaks=0:log_path=$reports/asan" \
    UBSAN_OPTIONS="print_stacktrace=1:log_path=$reports/ubsan" \
    node --test --test-concurrency=1 \
    apps/desktop/tests/e2e/{bridge,bridge-fetch,busy-network,held,page-requests,update,window,web-process,exit}.test.mjs ||
    rc=1
  if [ -n "$(ls -A "$reports")" ]; then
    echo "sanitizer reports:"
    for report in "$reports"/*; do
      echo "--- $report"
      cat "$report"
    done
    rc=1
  fi
  rm -rf "$reports"
  return "$rc"
}

if [ "${CI:-}" = true ] || [ "${SANITIZE:-}" = 1 ]; then
  step "shell: sanitizer build" env BUILD_DIR=apps/desktop/build-asan CMAKE_ARGS="-DLINTARA_SANITIZE=ON" \
    bash -c 'cmake -S apps/desktop -B "$BUILD_DIR" $CMAKE_ARGS >/dev/null && cmake --build "$BUILD_DIR" -j"$(nproc)"'
  step "shell: unit tests under sanitizers" env ASAN_OPTIONS=detect_leaks=0 \
    ctest --test-dir apps/desktop/build-asan --output-on-failure -j"$(nproc)" --timeout 300
  step "shell: real window under sanitizers" sanitized_window_tests
fi

if [ "$status" = 0 ]; then echo "ALL TESTS PASSED"; else echo "SOME TESTS FAILED"; fi
exit "$status"
