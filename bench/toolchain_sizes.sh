#!/usr/bin/env bash
# The program files each toolchain makes: the project's program with GCC and
# with clang and lld, and the package's hello example built, as its README
# says, against both builds installed into a scratch prefix, with each
# toolchain file. Prints a Markdown table, and the project's program against
# its ceiling (a miss marked); needs scripts/build.sh done first.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  echo "usage: bench/toolchain_sizes.sh [--help]"
  echo
  sed -n '2,6p' bench/toolchain_sizes.sh | sed 's/^# \{0,1\}//'
}
source scripts/command-line.sh
take_help_only toolchain_sizes "$@"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --preset win64-clang >/dev/null
cmake --build --preset win64-clang --target win64_test >"$work/clang.log" 2>&1 || {
  cat "$work/clang.log"
  exit 1
}
cmake --install build/host --prefix "$work/prefix" >/dev/null
cmake --install build/win64 --prefix "$work/prefix" >/dev/null
hello_size() {
  if ! cmake -S tests/package/hello -B "$work/hello-$1" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" \
    -DCMAKE_TOOLCHAIN_FILE="$work/prefix/lib/cmake/win64_test/$2" >"$work/hello-$1.log" 2>&1 ||
    ! cmake --build "$work/hello-$1" >>"$work/hello-$1.log" 2>&1; then
    cat "$work/hello-$1.log" >&2
    echo "?"
    return
  fi
  stat -c %s "$work/hello-$1/hello.exe"
}
echo "| program file | GCC 12 (mingw-w64) | clang 14 and lld |"
echo "|---|---:|---:|"
echo "| the project's program | $(stat -c %s build/win64/app/win64_test.exe) | $(stat -c %s build/win64-clang/app/win64_test.exe) |"
echo "| the package's hello (library built with GCC) | $(hello_size gcc mingw-w64-x86_64.cmake) | $(hello_size clang clang-mingw-w64-x86_64.cmake) |"
# The project's program does not grow: its file against the size it had
# before the form classes' generated tables and the generic control state.
ceiling=180736
program=$(stat -c %s build/win64/app/win64_test.exe)
mark=met
[ "$program" -le "$ceiling" ] || mark=MISS
echo
echo "The project's program (GCC): $program bytes against its ceiling of $ceiling: $mark"
