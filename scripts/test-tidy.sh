#!/usr/bin/env bash
# A stage of scripts/test.sh; what it does is in its usage below.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  cat <<'USAGE'
usage: scripts/test-tidy.sh [--help]

clang-tidy over the code the host build compiles: the library's core, the
in-memory back end, the form compiler, the form checker and the tool that
makes the form language's reference. Must be clean.
USAGE
}
source scripts/command-line.sh
take_help_only test-tidy "$@"
check_checkout_writable test-tidy "$(pwd)"
cmake --preset host >/dev/null
mapfile -t files < <(git ls-files -- 'gui/core/*.cpp' 'gui/backends/headless/*.cpp' 'tools/formc/*.cpp' \
  'tools/form_check/*.cpp' 'tools/form_language/*.cpp')
printf '%s\n' "${files[@]}" | xargs -P 2 -n 4 clang-tidy-14 -p build/host --quiet 2>/dev/null
echo "${#files[@]} files clean"
