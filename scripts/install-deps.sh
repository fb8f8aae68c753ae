#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  # build
  build-essential cmake pkg-config clang-format
  libgtest-dev libgmock-dev googletest
  # benchmarks (scripts/bench.sh): Google Benchmark; MiniBrowser comes with
  # libwebkit2gtk-4.1-0, Chromium with the front-end packages below
  libbenchmark-dev
  # the shell
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev libbrotli-dev nlohmann-json3-dev
  libsodium-dev libcurl4-openssl-dev ca-certificates
  # the updater: installers inside ZIP archives
  libzip-dev
  # printing
  libcups2-dev cups-daemon cups-client cups-filters-core-drivers
  # update signatures: the reference signer, for interoperability tests
  minisign
  # front end (Node.js itself is added below only when missing)
  chromium
  # window tests (openssl makes the throw-away certificate of a TLS server)
  xvfb xauth openbox xdotool x11-utils wmctrl webkit2gtk-driver
  dbus-x11 at-spi2-core openssl
)

stamp=/var/lib/apt/lists/lintara.stamp
if [ ! -f "$stamp" ] || [ -n "$(find "$stamp" -mmin +720 2>/dev/null)" ]; then
  $SUDO apt-get update -q
  $SUDO touch "$stamp"
fi
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  PACKAGES+=(nodejs npm)
fi
$SUDO apt-get install -y -q --no-install-recommends "${PACKAGES[@]}"
