#!/usr/bin/env bash
# A stage of scripts/test.sh; what it does is in its usage below.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  cat <<'USAGE'
usage: scripts/test-format.sh [--help]

Fails on any C++ file that is not laid out as .clang-format says; lists them.
USAGE
}
source scripts/command-line.sh
take_help_only test-format "$@"
mapfile -t files < <(git ls-files -- 'app/*.cpp' 'app/*.h' 'gui/*.cpp' 'gui/*.h' 'tools/*.cpp' 'tools/*.h' \
  'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
unformatted=()
for file in "${files[@]}"; do
  clang-format-14 --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if [[ ${#unformatted[@]} -gt 0 ]]; then
  echo "not formatted (run clang-format-14 -i on them):"
  printf '  %s\n' "${unformatted[@]}"
  exit 1
fi
echo "${#files[@]} files formatted"
