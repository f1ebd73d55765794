#!/usr/bin/env bash
# A stage of scripts/test.sh; what it does is in its usage below.
set -euo pipefail
usage() {
  cat <<'USAGE'
usage: scripts/test-reproducible.sh [--help]

Builds the Win64 program a second time from a copy of the same sources in
another folder, and checks that the program file is byte-identical to the
one in build/win64: no timestamp and no build path inside.
USAGE
}
source "$(dirname "$0")/command-line.sh"
take_help_only test-reproducible "$@"
root=$(cd "$(dirname "$0")/.." && pwd)
first="$root/build/win64/app/win64_test.exe"
[[ -f "$first" ]] || { echo "build the win64 preset first" >&2; exit 1; }

copy=$(mktemp -d /tmp/win64-test-rebuild.XXXXXX)
trap 'rm -rf "$copy"' EXIT
(cd "$root" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$copy")
"$copy/scripts/build.sh" >/dev/null
second="$copy/build/win64/app/win64_test.exe"

if cmp "$first" "$second"; then
  echo "two builds in different folders give identical program files ($(stat -c %s "$first") bytes)"
else
  echo "the program files of two builds differ" >&2
  exit 1
fi
