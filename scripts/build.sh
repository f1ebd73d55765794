#!/usr/bin/env bash
# Builds the host preset (form compiler, host tests), then the win64 preset
# (the program, built with the host's form compiler). One build at a time in
# this folder: a second run, test or benchmark command waits for the first.
# usage: scripts/build.sh [--log FILE] [--for-run]
#   --log FILE  the build's output to FILE, written under the lock
#   --for-run   only what a run needs: formc (and its man page, so that
#               the host build installs whole) and the form check on the
#               host, the program and the probe for Win64 (no tests)
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  sed -n '5,9p' scripts/build.sh | sed 's/^# \{0,1\}//'
}
source scripts/command-line.sh
log=
help=
host_targets=()
win64_targets=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --log)
      [[ $# -ge 2 && -n $2 ]] || { echo "build: --log takes a file ($(usage | head -n 1))" >&2; exit 2; }
      log=$2
      shift 2
      ;;
    --log=?*) log=${1#--log=}; shift ;;
    --for-run) host_targets=(--target formc formc_man app_unit1_forms_checked); win64_targets=(--target win64_test win32_probe); shift ;;
    -h | --help) help=1; shift ;;
    *) refuse_argument build "$1" ;;
  esac
done
[[ -z $help ]] || { usage; exit 0; }
source scripts/checkout-path.sh
check_checkout_path "$(pwd)"
check_checkout_writable build "$(pwd)"
mkdir -p build
exec 9>build/.lock
if ! flock -n 9; then
  echo "waiting for another build in $(pwd)/build to finish" >&2
  flock 9
fi
if [[ -n $log ]]; then
  exec >"$log" 2>&1
fi
cmake --preset host >/dev/null
cmake --build --preset host "${host_targets[@]}"
cmake --preset win64 >/dev/null
cmake --build --preset win64 "${win64_targets[@]}"
