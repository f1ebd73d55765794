#!/usr/bin/env bash
# Builds what is needed and starts the program: under Wine on the desktop
# when there is one, else on a virtual display, where it presses the button
# twice, saves a screenshot and prints the log (see the README).
set -euo pipefail
cd "$(dirname "$0")/.."
trap 'echo "run.sh: interrupted" >&2; exit 130' INT
trap 'echo "run.sh: stopped" >&2; exit 143' TERM
scripts/setup.sh
scripts/build.sh --log build/build.log || {
  tail -n 40 build/build.log
  echo "the build failed: build/build.log" >&2
  exit 1
}
trap - INT TERM
PYTHONDONTWRITEBYTECODE=1 exec /usr/bin/python3 scripts/run_program.py
