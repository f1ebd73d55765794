#!/usr/bin/env bash
# A stage of scripts/test.sh; what it does is in its usage below.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  cat <<'USAGE'
usage: scripts/test-tidy.sh [--help]

clang-tidy, with the checks of .clang-tidy, over the code the host build
compiles (the library's core, the in-memory back end, the form compiler,
the form checker and the tool that makes the form language's reference)
and over the Win32 back end and formc's Win32 file layer, from the win64 build's compile database, as
clang reads the mingw-w64 target (its C++ library the cross compiler's).
Must be clean.
USAGE
}
source scripts/command-line.sh
take_help_only test-tidy "$@"
check_checkout_writable test-tidy "$(pwd)"
# tidy BUILD FILE...: every file, two at a time, with the clang arguments in extra.
tidy() {
  local build=$1
  shift
  printf '%s\n' "$@" | xargs -P 2 -n 4 clang-tidy-14 -p "$build" --quiet "${extra[@]}" 2>/dev/null
}
cmake --preset host >/dev/null
mapfile -t host < <(git ls-files -- 'gui/core/*.cpp' 'gui/backends/headless/*.cpp' 'tools/formc/*.cpp' \
  'tools/form_check/*.cpp' 'tools/form_language/*.cpp' ':!tools/formc/files_win32.cpp')
extra=()
tidy build/host "${host[@]}"

cmake --preset win64 >/dev/null
mapfile -t win32 < <(git ls-files -- 'gui/backends/win32/*.cpp' 'tools/formc/files_win32.cpp')
cxx=$(dirname "$(x86_64-w64-mingw32-g++ -print-libgcc-file-name)")/include/c++
extra=(--extra-arg=--target=x86_64-w64-mingw32 "--extra-arg=-isystem$cxx" "--extra-arg=-isystem$cxx/x86_64-w64-mingw32"
  "--extra-arg=-isystem$cxx/backward")
tidy build/win64 "${win32[@]}"
echo "$((${#host[@]} + ${#win32[@]})) files clean (${#win32[@]} of them the Win32 back end's and formc's Win32 files)"
