#!/usr/bin/env bash
# The benchmarks in one command: builds everything, runs the host library
# benchmark, the form compiler's benchmark and the Wine benchmark (the
# program against the floor), and writes bench/results.md. Prints figures;
# a missed target is not a failure.
# Arguments go to bench/wine/run_bench.py (e.g. --rounds 3 for a quick look).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh

win=build/win64
program=$win/app/win64_test.exe
floor=$win/bench/floor/bench_floor.exe
probe=$win/tests/probe/probe.exe
# Built by scripts/build.sh once the cross build takes these folders in.
if [[ ! -f $floor || ! -f $probe ]]; then
  cmake --build "$win" --target bench_floor win32_probe
fi

host_out=$(mktemp)
formc_out=$(mktemp)
trap 'rm -f "$host_out" "$formc_out"' EXIT
echo "=== host library benchmark"
build/host/bench/host/library_bench | tee "$host_out"

echo
echo "=== the form compiler: time against input size, memory against input"
build/host/bench/host/formc_bench | tee "$formc_out"

echo
echo "=== Wine benchmark: the program against the floor"
/usr/bin/python3 bench/wine/run_bench.py --program "$program" --floor "$floor" --probe "$probe" \
  --host-bench "$host_out" --notes bench/wine/findings.md --out bench/results.md "$@"
{
  echo
  echo "## The form compiler, on the host"
  echo
  echo '`build/host/bench/host/formc_bench`: inputs made to cost formc most, time against size, peak memory:'
  echo
  echo '```'
  sed '/./,$!d' "$formc_out"
  echo '```'
} >>bench/results.md
