#!/usr/bin/env bash
# Builds what is needed and starts the program: under Wine on the desktop
# when there is one, else on a virtual display, where it presses the button
# twice, saves a screenshot and prints the log (see the README).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
mkdir -p build
scripts/build.sh >build/build.log 2>&1 || { tail -n 40 build/build.log; echo "the build failed: build/build.log" >&2; exit 1; }

if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
  export WINEPREFIX=${WINEPREFIX:-$PWD/build/wineprefix} WINEDEBUG=${WINEDEBUG:--all}
  exec wine build/win64/app/win64_test.exe
fi
exec /usr/bin/python3 scripts/run_on_virtual_display.py
