#!/bin/sh
# Runs a Win64 test program under Wine on the project's one Wine desktop
# (scripts/winedesk): a display of its own, a fresh prefix, the virtual
# desktop. Exits with the program's status.
# usage: tests/win32_backend/run_with_wine.sh PROGRAM.exe [ARGS...]
#   ARGS: the program's own (a test program's --gtest_filter=..., say)
usage="usage: tests/win32_backend/run_with_wine.sh PROGRAM.exe [ARGS...]"
case ${1:-} in
  -h | --help) echo "$usage"; echo; sed -n '2,6p' "$0" | grep -v '^# usage:' | sed 's/^# \{0,1\}//'; exit 0 ;;
  -*) echo "run_with_wine: unknown option $1 ($usage)" >&2; exit 2 ;;
  '') echo "run_with_wine: a program to run is needed ($usage)" >&2; exit 2 ;;
esac
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
PYTHONPATH=$scripts${PYTHONPATH:+:$PYTHONPATH} PYTHONDONTWRITEBYTECODE=1 exec /usr/bin/python3 -m winedesk run "$@"
