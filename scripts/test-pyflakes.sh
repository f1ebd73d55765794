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
mapfile -t files < <(git ls-files -z | while IFS= read -r -d '' file; do
  [[ -f $file ]] || continue
  if [[ $file == *.py ]] || head -n 1 -- "$file" | grep -qE '^#!.*python'; then
    printf '%s\n' "$file"
  fi
done)
pyflakes3 "${files[@]}"
echo "${#files[@]} Python files clean"
