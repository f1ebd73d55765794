#!/usr/bin/env bash
# A stage of scripts/test.sh; what it does is in its usage below.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  cat <<'USAGE'
usage: scripts/test-pyflakes.sh [--help]

pyflakes3 over every Python file git knows (a .py file, or one whose first
line runs python): names never defined, imports never used, and the like.
Lists each finding; must be clean.
USAGE
}
source scripts/command-line.sh
take_help_only test-pyflakes "$@"
source scripts/tracked-scripts.sh
mapfile -t files < <(tracked_scripts .py python)
pyflakes3 "${files[@]}"
echo "${#files[@]} Python files clean"
