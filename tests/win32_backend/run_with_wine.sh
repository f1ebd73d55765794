#!/bin/sh
# Runs a Win64 test program under Wine on the project's one Wine desktop
# (scripts/winedesk): a display of its own, a fresh prefix, the virtual
# desktop. Exits with the program's status.
# usage: run_with_wine.sh PROGRAM.exe [ARGS...]
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
PYTHONPATH=$scripts${PYTHONPATH:+:$PYTHONPATH} PYTHONDONTWRITEBYTECODE=1 exec /usr/bin/python3 -m winedesk run "$@"
