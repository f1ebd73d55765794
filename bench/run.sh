#!/usr/bin/env bash
# The benchmarks in one command: builds everything, runs the host library
# benchmark, the form compiler's benchmark and the Wine benchmark (the
# program against the floor), and writes the results to build/bench/results.md,
# or with --update to the tracked bench/results.md. Prints figures; a missed
# target is not a failure.
# usage: run.sh [--update] [OPTION...]
#   OPTION: goes to bench/wine/run_bench.py (e.g. --rounds 3 for a quick look).
set -euo pipefail
cd "$(dirname "$0")/.."

results=build/bench/results.md
options=()
for arg in "$@"; do
  case $arg in
    --update) results=bench/results.md ;;
    -h | --help)
      echo "usage: bench/run.sh [--update] [OPTION...]"
      echo "  --update  write the results to bench/results.md (else to $results)"
      echo "The Wine benchmark's options (this command gives --program, --floor, --probe, --notes and --out):"
      exec /usr/bin/python3 bench/wine/run_bench.py --help ;;
    *) options+=("$arg") ;;
  esac
done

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
echo "=== the form compiler's C++: what the compiler takes for the largest stored form"
cost_out=$(mktemp)
/usr/bin/python3 bench/host/form_compile_cost.py build/host/tools/formc/formc | tee "$cost_out" || true

echo
echo "=== Wine benchmark: the program against the floor"
/usr/bin/python3 bench/wine/run_bench.py --program "$program" --floor "$floor" --probe "$probe" \
  --notes bench/wine/findings.md --out "$results" "${options[@]}"

# A host benchmark's output as a section of the results: title, what ran, its output.
section() {
  echo
  echo "## $1"
  echo
  echo "$2"
  echo
  echo '```'
  sed '/./,$!d' "$3"
  echo '```'
}
sizes_out=$(mktemp)
trap 'rm -f "$host_out" "$formc_out" "$sizes_out" "$cost_out"' EXIT
echo
echo "=== program files by toolchain"
bench/toolchain_sizes.sh | tee "$sizes_out"
{
  section "Program files by toolchain" \
    "\`bench/toolchain_sizes.sh\`: the project's program and the package's hello, with each toolchain, in bytes:" \
    "$sizes_out"
  section "The library alone, on the host" \
    "\`build/host/bench/host/library_bench\`, on the in-memory back end:" "$host_out"
  section "The form compiler, on the host" \
    "\`build/host/bench/host/formc_bench\`: inputs made to cost formc most, time against size, peak memory:" \
    "$formc_out"
  section "The form compiler's C++, compiled" \
    "\`bench/host/form_compile_cost.py\`: processor time and peak memory of formc and the cross compiler (-Os):" \
    "$cost_out"
} >>"$results"
echo "results: $results"
