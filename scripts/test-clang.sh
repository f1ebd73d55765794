#!/usr/bin/env bash
# A stage of scripts/test.sh; what it does is in its usage below.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  cat <<'USAGE'
usage: scripts/test-clang.sh [--help]

The second toolchain: builds the program with clang and lld (preset
win64-clang) and fails on any warning, then runs the window's end-to-end
tests on that program file under Wine. Needs the host preset built first.
USAGE
}
source scripts/command-line.sh
take_help_only test-clang "$@"
check_checkout_writable test-clang "$(pwd)"
log=build/win64-clang-build.log
mkdir -p build
cmake --preset win64-clang >/dev/null
if ! cmake --build --preset win64-clang --target win64_test win32_probe >"$log" 2>&1; then
  cat "$log"
  echo "test-clang: the clang build failed (above)" >&2
  exit 1
fi
if grep -n -i 'warning:' "$log"; then
  echo "test-clang: the clang build warns (the lines above, whole output in $log)" >&2
  exit 1
fi
program=build/win64-clang/app/win64_test.exe
echo "program file: $(stat -c %s "$program") bytes with clang and lld" \
  "($(stat -c %s build/win64/app/win64_test.exe 2>/dev/null || echo '?') with GCC)"
tests/e2e/run.sh "$program" build/win64-clang/tests/probe/probe.exe \
  build/win64-clang/e2e-artifacts test_window
