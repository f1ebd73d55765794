#!/bin/sh
# Runs the end-to-end tests by hand against one build of the program.
# usage: tests/e2e/run.sh PROGRAM.exe PROBE.exe ARTIFACTS_DIR [TEST...]
#   TEST: a module (test_window, test_person, ...) or a test in one, e.g.
#   test_log.Presses. Given none, every module ctest runs for that program
#   (modules.txt): the floor program (bench_floor.exe) leaves out those for the
#   Win64 program only.
set -eu
usage="usage: tests/e2e/run.sh PROGRAM.exe PROBE.exe ARTIFACTS_DIR [TEST...]"
case ${1:-} in
  -h | --help) sed -n '3,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  -*) echo "e2e: unknown option $1 ($usage)" >&2; exit 2 ;;
esac
if [ $# -lt 3 ]; then
  echo "e2e: a program, the probe and a folder for the artifacts are needed ($usage)" >&2
  exit 2
fi
E2E_PROGRAM=$(realpath "$1")
E2E_PROBE=$(realpath "$2")
mkdir -p "$3"
E2E_ARTIFACTS=$(realpath "$3")
PYTHONDONTWRITEBYTECODE=1
PYTHONPATH=$(cd "$(dirname "$0")/../../scripts" && pwd)${PYTHONPATH:+:$PYTHONPATH}
export E2E_PROGRAM E2E_PROBE E2E_ARTIFACTS PYTHONDONTWRITEBYTECODE PYTHONPATH
shift 3
cd "$(dirname "$0")"
if [ $# -eq 0 ]; then
  floor=no
  [ "$(basename "$E2E_PROGRAM")" = bench_floor.exe ] && floor=yes
  while read -r name only; do
    case $name in '' | '#'*) continue ;; esac
    [ -n "$only" ] && [ $floor = yes ] && continue
    set -- "$@" "test_$name"
  done <modules.txt
fi
exec /usr/bin/python3 -m unittest -v "$@"
