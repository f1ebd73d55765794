#!/usr/bin/env bash
# Makes the release of this checkout's commit: dist/win64_test-VERSION.zip,
# holding the program file exactly as the build made it, a short read-me and
# the licence, and dist/SHA256SUMS, which `sha256sum -c` accepts in dist/.
# Two releases of one commit are the same bytes. It changes no tracked file.
# usage: scripts/release.sh [--output DIR]   (DIR instead of dist/)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/checkout-path.sh
check_checkout_path "$(pwd)"

output=dist
case ${1:-} in
  --output) output=${2:?release.sh: --output takes a folder}; shift 2 ;;
  -h | --help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  '') ;;
  *) echo "release.sh: unknown option $1 (usage: scripts/release.sh [--output DIR])" >&2; exit 2 ;;
esac
[[ $# -eq 0 ]] || { echo "release.sh: unexpected $1" >&2; exit 2; }

if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
  echo "release.sh: the checkout has changes not committed: this release is not the commit's" >&2
fi
mkdir -p build
echo "release: set-up: installing what is missing (log: build/setup.log)"
scripts/setup.sh >build/setup.log 2>&1 || { echo "release.sh: the set-up failed: build/setup.log" >&2; exit 1; }
echo "release: building the program (log: build/build.log)"
scripts/build.sh --log build/build.log --for-run || { echo "release.sh: the build failed: build/build.log" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/win64/CMakeCache.txt)
[[ -n $version ]] || { echo "release.sh: no version in build/win64/CMakeCache.txt" >&2; exit 1; }
/usr/bin/python3 scripts/release_archive.py --version "$version" --time "$(git log -1 --format=%ct)" \
  --program build/win64/app/win64_test.exe --license LICENSE --output "$output"
