#!/bin/sh
# Runs the end-to-end tests by hand against one build of the program.
# usage: run.sh PROGRAM.exe PROBE.exe ARTIFACTS_DIR [TEST...]
#   TEST: a module (test_window, test_closing, test_log) or a test in one,
#   e.g. test_log.Presses; all modules when none is given.
set -eu
if [ $# -lt 3 ]; then
  echo "usage: $0 PROGRAM.exe PROBE.exe ARTIFACTS_DIR [TEST...]" >&2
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
  set -- test_window test_closing test_log
fi
exec /usr/bin/python3 -m unittest -v "$@"
