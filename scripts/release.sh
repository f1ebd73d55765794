#!/usr/bin/env bash
# Makes the release of this checkout's commit (see usage below). Two
# releases of one commit are the same bytes. It changes no tracked file.
set -euo pipefail
usage() {
  cat <<'USAGE'
usage: scripts/release.sh [--output DIR]

Makes the release of this checkout's commit: dist/win64_test-VERSION.zip
(or DIR/...), holding the program file exactly as the build made it, a
short read-me and the licence, and its line in SHA256SUMS beside it, which
`sha256sum -c` accepts there; the file's other lines are kept.
USAGE
}
source "$(dirname "$0")/command-line.sh"
usage=$(usage | head -n 1)
# DIR as the caller named it: relative to the caller's folder.
caller=$(pwd)
output=
help=
while [[ $# -gt 0 ]]; do
  case $1 in
    --output)
      [[ $# -ge 2 && -n $2 ]] || { echo "release: --output takes a folder ($usage)" >&2; exit 2; }
      [[ -z $output ]] || { echo "release: --output is given twice ($usage)" >&2; exit 2; }
      output=$2
      shift 2
      ;;
    --output=*)
      [[ -z $output ]] || { echo "release: --output is given twice ($usage)" >&2; exit 2; }
      output=${1#--output=}
      [[ -n $output ]] || { echo "release: --output takes a folder ($usage)" >&2; exit 2; }
      shift
      ;;
    -h | --help) help=1; shift ;;
    *) refuse_argument release "$1" ;;
  esac
done
[[ -z $help ]] || { usage; exit 0; }
cd "$(dirname "$0")/.."
source scripts/checkout-path.sh
check_checkout_path "$(pwd)"
check_checkout_writable release "$(pwd)"
source scripts/folder-check.sh
if [[ -z $output ]]; then
  output=$(pwd)/dist
elif [[ $output != /* ]]; then
  output=$caller/$output
fi
check_folder_to_write release --output "$output"

if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
  echo "release: the checkout has changes not committed: this release is not the commit's" >&2
fi
mkdir -p build
echo "release: set-up: installing what is missing (log: build/setup.log)"
scripts/setup.sh >build/setup.log 2>&1 || { echo "release: the set-up failed: build/setup.log" >&2; exit 1; }
echo "release: building the program (log: build/build.log)"
scripts/build.sh --log build/build.log --for-run || { echo "release: the build failed: build/build.log" >&2; exit 1; }
# formc.exe too, which the archive carries beside the program.
cmake --build --preset win64 --target formc_for_target >>build/build.log 2>&1 ||
  { echo "release: the build of formc.exe failed: build/build.log" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/win64/CMakeCache.txt)
[[ -n $version ]] || { echo "release: no version in build/win64/CMakeCache.txt" >&2; exit 1; }
/usr/bin/python3 scripts/release_archive.py --version "$version" --time "$(git log -1 --format=%ct)" \
  --program build/win64/app/win64_test.exe --formc build/win64/tools/formc/formc.exe --license LICENSE \
  --output "$output"
