#!/usr/bin/env bash
# Builds the host preset (form compiler, host tests), then the win64 preset
# (the program, built with the host's form compiler). One build at a time in
# this folder: a second run, test or benchmark command waits for the first.
# usage: build.sh [--log FILE]   (the build's output to FILE, written under the lock)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/checkout-path.sh
check_checkout_path "$(pwd)"
mkdir -p build
exec 9>build/.lock
if ! flock -n 9; then
  echo "waiting for another build in $(pwd)/build to finish" >&2
  flock 9
fi
if [[ ${1:-} == --log ]]; then
  exec >"$2" 2>&1
fi
for preset in host win64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done
