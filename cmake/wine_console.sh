#!/bin/sh
# Runs a Win64 console program under Wine with no display, in the Wine
# prefix PREFIX (made on first use; runs at the same time wait for that), and
# exits with the program's status.
# usage: wine_console.sh PREFIX PROGRAM.exe [ARGS...]
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all
# No .NET or HTML engine is needed; no window may open on the desktop in use.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$(dirname "$prefix")"
(
  flock 9
  # The mark is written last: a boot that was cut short is done again.
  if [ ! -e "$prefix/.booted" ]; then
    rm -rf "$prefix"
    if ! wineboot --init >"$prefix.boot.log" 2>&1; then
      echo "wine_console.sh: wineboot --init failed for $prefix:" >&2
      cat "$prefix.boot.log" >&2
      exit 1
    fi
    wineserver -w
    touch "$prefix/.booted"
  fi
) 9>"$prefix.lock"
exec wine "$@"
