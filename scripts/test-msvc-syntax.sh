#!/usr/bin/env bash
# The library's core, its Win32 back end, the program's code and the C++ formc
# generates for the program's form, compiled (syntax and types, no code) by
# clang in MSVC mode: the language cl.exe takes, in Microsoft's data model,
# with _MSC_VER defined. Any error or warning fails.
#
# This machine has no Windows SDK and no Microsoft C++ library, so mingw-w64's
# Windows and C headers and its libstdc++ stand in, with msvc-syntax/prelude.h
# mending where they assume GCC. GNU extensions are errors (-Wgnu, -Wvla), and
# GNU attributes and builtins in the code itself are refused by name, since
# clang takes them in MSVC mode. So this cannot check:
#   - what else clang takes and cl.exe does not (cl.exe's own rules, its
#     two-phase lookup and conformance options);
#   - the code against Microsoft's own headers and C++ library;
#   - any option, object or link: /ENTRY:mainCRTStartup, the MSVC options.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  cat <<'USAGE'
usage: scripts/test-msvc-syntax.sh [--help]

The library's core, its Win32 back end, the program's code and the C++
formc generates for the program's form, compiled by clang in MSVC mode
(syntax and types, no code). Needs the host build's formc (scripts/build.sh,
or cmake --build --preset host).
USAGE
}
source scripts/command-line.sh
take_help_only test-msvc-syntax "$@"
formc=build/host/tools/formc/formc
if [[ ! -x $formc ]]; then
  echo "test-msvc-syntax.sh: no $formc: build the host preset first (scripts/build.sh)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program's form, generated now and compiled as compile_form() compiles it.
"$formc" app/unit1/unit1.form --stream "$work/unit1_form.bin" --cpp "$work/unit1_form.cpp" \
  --data "$work/unit1_form_data.cpp"
printf '#define GUI_FORM_CLASS_CHECKS\n#include "app/unit1/unit1.h"\n#include "unit1_form.cpp"\n' \
  >"$work/unit1_form_checked.cpp"

gcc_lib=$(dirname "$(x86_64-w64-mingw32-g++ -print-libgcc-file-name)")
options=(--target=x86_64-pc-windows-msvc -fms-compatibility -fms-extensions -std=c++20
  -Wall -Wextra -Werror -Wvla -Wgnu -nostdinc++ -D__STRICT_ANSI__
  -isystem "$gcc_lib/include/c++" -isystem "$gcc_lib/include/c++/x86_64-w64-mingw32"
  -isystem "$gcc_lib/include/c++/backward" -isystem /usr/x86_64-w64-mingw32/include -I. -I"$work"
  # mingw-w64's stdlib.h declares exit() before the prelude can mend its
  # noreturn, so a [[noreturn]] function that ends in exit() is taken to return.
  -Wno-invalid-noreturn
  # The Win32 back end's own definitions (gui/backends/win32/CMakeLists.txt);
  # clang's x86 intrinsics, which winnt.h reads, do not parse in this mix.
  -DWIN32_LEAN_AND_MEAN -DNOMINMAX -D__X86INTRIN_H -D__EMMINTRIN_H)
# The prelude read once, as a precompiled header.
clang++-14 "${options[@]}" -x c++-header scripts/msvc-syntax/prelude.h -o "$work/prelude.pch"
mapfile -t files < <(git ls-files -- 'gui/core/*.cpp' 'gui/backends/win32/*.cpp' 'app/*.cpp')
files+=("$work/unit1_form_checked.cpp" "$work/unit1_form_data.cpp")
printf '%s\n' "${files[@]}" |
  xargs -P "$(nproc)" -n 4 clang++-14 "${options[@]}" -fsyntax-only -include-pch "$work/prelude.pch"
# What clang takes in MSVC mode and cl.exe does not: GNU attributes and
# builtins in the code itself (system headers aside) as _MSC_VER sees it.
for file in "${files[@]}"; do
  clang++-14 "${options[@]}" -E -include-pch "$work/prelude.pch" "$file" -o "$work/$(basename "$file").i" &
done
wait
gnu=$(awk '/^# [0-9]+ "/ { match($0, /"[^"]*"/); from = substr($0, RSTART + 1, RLENGTH - 2)
                           in_system = substr($0, RSTART + RLENGTH) ~ / 3/; next }
           !in_system && /__attribute__|__builtin_/ { print from ": " $0 }' "$work"/*.i)
if [[ -n $gnu ]]; then
  echo "GNU spellings cl.exe does not take, where _MSC_VER is defined:"
  echo "$gnu"
  exit 1
fi
echo "${#files[@]} files compile in MSVC mode, with no GNU attribute or builtin"
