#!/bin/sh
# Builds the fuzz targets with clang-14 into build/fuzz and runs each for
# SECONDS (default 30). Fails if any target finds a crash, a hang, a memory
# blow-up or a sanitizer report; the input that did it is left in
# build/fuzz/findings/<target>/ (replay it with build/fuzz/<target>_fuzzer FILE).
#
# usage: tests/fuzz/run.sh [SECONDS]
#
# New inputs are kept in build/fuzz/corpus/<target>/, so each run goes on
# from the last. For a longer run, an hour per target in two processes
# (the machine has two cores, so nothing else should build meanwhile):
#
#   FUZZ_FORK=2 tests/fuzz/run.sh 3600
#
# Once found, an input goes into the host tests as a regression case.
set -eu

usage="usage: tests/fuzz/run.sh [SECONDS]"
help=no
for arg; do
  case $arg in
    -h | --help) help=yes ;;
    -*) echo "fuzz: unknown option $arg ($usage)" >&2; exit 2 ;;
  esac
done
if [ $help = yes ]; then
  echo "$usage"
  echo
  sed -n '2,15p' "$0" | grep -v '^# usage:' | sed 's/^# \{0,1\}//' | cat -s
  exit 0
fi
case ${1-30} in
  "" | *[!0-9]*) echo "fuzz: unexpected argument $1 ($usage)" >&2; exit 2 ;;
esac
[ $# -le 1 ] || { echo "fuzz: unexpected argument $2 ($usage)" >&2; exit 2; }
seconds=${1:-30}
fork=${FUZZ_FORK:-0}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$root/build/fuzz

CC=clang-14 CXX=clang++-14 cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j2

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

cd "$build"  # where libFuzzer leaves its logs in fork mode
status=0
for target in stored_form form_text; do
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  mkdir -p "$corpus" "$findings"
  echo "== $target: $seconds s"
  # The first folder takes new inputs; the seeds in the source tree are only read.
  if ! "$build/${target}_fuzzer" "$corpus" "$here/corpus/$target" \
      -dict="$here/$target.dict" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
      -fork="$fork" -artifact_prefix="$findings/" -print_final_stats=1; then
    echo "== $target: FOUND A FAULT, see $findings/" >&2
    status=1
  fi
done
exit $status
