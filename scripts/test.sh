#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test:
# the front end's type check, module tests and browser tests, the shell's
# unit tests, the real window under Xvfb, and (in CI, or with SANITIZE=1)
# the shell's unit tests once more under AddressSanitizer and UBSan.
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

if [ "${CI:-}" = true ] || [ "${SANITIZE:-}" = 1 ]; then
  step "shell: sanitizer build" env BUILD_DIR=apps/desktop/build-asan CMAKE_ARGS="-DLINTARA_SANITIZE=ON" \
    bash -c 'cmake -S apps/desktop -B "$BUILD_DIR" $CMAKE_ARGS >/dev/null && cmake --build "$BUILD_DIR" -j"$(nproc)"'
  step "shell: unit tests under sanitizers" env ASAN_OPTIONS=detect_leaks=0 \
    ctest --test-dir apps/desktop/build-asan --output-on-failure -j"$(nproc)" --timeout 300
fi

if [ "$status" = 0 ]; then echo "ALL TESTS PASSED"; else echo "SOME TESTS FAILED"; fi
exit "$status"
