#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, then runs each stage and
# reports them all. Exits non-zero if any stage failed.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

usage() {
  cat <<'USAGE'
usage: scripts/test.sh [--help]

Installs what is missing (scripts/setup.sh), builds both presets
(scripts/build.sh), then runs every test stage: layout and lint, host tests
(plain, under sanitizers, under valgrind), the Win64 tests under Wine, the
commands' own tests, the reproducible and clang builds, the release and
fuzzing. Each stage's output goes to build/test-logs/; the end repeats what
failed. Exits 0 when every stage passed, 1 otherwise.
USAGE
}
source scripts/command-line.sh
take_help_only test "$@"
source scripts/checkout-path.sh
check_checkout_path "$(pwd)"
check_checkout_writable test "$(pwd)"

scripts/setup.sh || exit 1
scripts/build.sh || exit 1

# Each stage's output is kept, so that the summary at the end (all a CI log
# may show) can repeat what failed and why.
logs=build/test-logs
rm -rf "$logs" && mkdir -p "$logs"
passed=0
failed=0
failures=()
failure_logs=()
stage() {
  local name=$1
  shift
  local log
  log="$logs/$((passed + failed + 1)).log"
  echo
  echo "=== $name"
  if "$@" 2>&1 | tee "$log"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failures+=("$name")
    failure_logs+=("$log")
  fi
}

# The Wine tests drive real windows on a shared, sometimes loaded machine. A
# test that fails is run once more by itself: a fault fails twice and fails
# the stage; a one-off passes it, and the summary still names it.
win64_tests() {
  local failed_list=build/win64/Testing/Temporary/LastTestsFailed.log
  rm -f "$failed_list"
  ctest --preset win64 && return 0
  [[ -s $failed_list ]] || return 1
  cut -d: -f2 "$failed_list" >"$logs/win64-failed-once.txt"
  echo
  echo "=== failed, run once more by themselves: $(tr '\n' ' ' <"$logs/win64-failed-once.txt")"
  ctest --preset win64 --rerun-failed
}

stage "C++ layout (clang-format)" scripts/test-format.sh
stage "lint of the host-built code and the Win32 back end (clang-tidy)" scripts/test-tidy.sh
stage "the library, its Win32 back end and the generated form code in MSVC mode (clang)" \
  scripts/test-msvc-syntax.sh
stage "lint of every shell script (shellcheck)" scripts/test-shellcheck.sh
stage "lint of every Python file (pyflakes3)" scripts/test-pyflakes.sh
stage "host tests" ctest --preset host
stage "host tests under sanitizers" scripts/test-sanitizers.sh
stage "whole program under valgrind" scripts/test-valgrind.sh
stage "Win64 tests under Wine: host tests, program file, back end, end to end" win64_tests
stage "interrupting the run command and the Wine runs; builds taking turns" \
  python3 tests/scripts/test_interrupt.py
stage "a checkout whose path holds spaces, quotes and other letters" \
  python3 tests/scripts/test_checkout_path.py
stage "reproducible build" scripts/test-reproducible.sh
stage "the program built with clang and lld: no warning, its window end to end" scripts/test-clang.sh
stage "the release archive: one version, the same bytes twice, checked" \
  python3 tests/scripts/test_release.py
stage "the run command's usage, which builds nothing" python3 tests/scripts/test_run_usage.py
stage "fuzzing the stored form reader and the form compiler" tests/fuzz/run.sh 60

for i in "${!failures[@]}"; do
  echo
  echo "=== failed: ${failures[$i]} (whole output: ${failure_logs[$i]}); its last lines:"
  # ctest lists the failed tests last; the lines before are the failing output.
  grep -v -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' "${failure_logs[$i]}" | tail -n 60
done
if [[ -s $logs/win64-failed-once.txt ]]; then
  echo
  echo "=== Wine tests that failed on their first run (see the Win64 stage's output):" \
    "$(tr '\n' ' ' <"$logs/win64-failed-once.txt")"
fi
echo
[[ $failed -eq 0 ]] || echo "failed stages: ${failures[*]}"
echo "test stages: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
