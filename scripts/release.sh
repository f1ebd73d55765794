#!/usr/bin/env bash
# Makes the release of this checkout's commit: dist/win64_test-VERSION.zip,
# holding the program file exactly as the build made it, a short read-me and
# the licence, and dist/SHA256SUMS, which `sha256sum -c` accepts in dist/.
# Two releases of one commit are the same bytes. It changes no tracked file.
# usage: scripts/release.sh [--output DIR]   (DIR instead of dist/)
set -euo pipefail
usage="usage: scripts/release.sh [--output DIR]"
# DIR as the caller named it: relative to the caller's folder.
caller=$(pwd)
output=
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
    -h | --help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "release: unknown option $(printf %q "$1") ($usage)" >&2; exit 2 ;;
  esac
done
cd "$(dirname "$0")/.."
source scripts/checkout-path.sh
check_checkout_path "$(pwd)"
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
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/win64/CMakeCache.txt)
[[ -n $version ]] || { echo "release: no version in build/win64/CMakeCache.txt" >&2; exit 1; }
/usr/bin/python3 scripts/release_archive.py --version "$version" --time "$(git log -1 --format=%ct)" \
  --program build/win64/app/win64_test.exe --license LICENSE --output "$output"
