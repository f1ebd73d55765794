#!/usr/bin/env bash
# Builds the host preset (form compiler, host tests), then the win64 preset
# (the program, built with the host's form compiler).
set -euo pipefail
cd "$(dirname "$0")/.."
for preset in host win64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done
