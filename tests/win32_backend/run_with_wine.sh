#!/usr/bin/env bash
# Runs a Win64 test program under Wine on a display of its own: Xvfb, a fresh
# Wine prefix, and a Wine virtual desktop so that activation and focus behave
# as on Windows. Exits with the program's status.
set -euo pipefail
program=$(readlink -f "$1")
shift

work=$(mktemp -d "${TMPDIR:-/tmp}/gui-win32-test.XXXXXX")
xvfb_pid=
cleanup() {
  WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1 || true
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
if ! read -r -t 30 number <"$work/display"; then
  echo "Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

export DISPLAY=":$number" WINEPREFIX="$work/prefix" WINEDEBUG=-all
# No .NET or HTML engine is needed.
WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init >"$work/wineboot.log" 2>&1
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
# The desktop process of the boot has no virtual desktop: start afresh.
wineserver -k >/dev/null 2>&1 || true
wineserver -w

status=0
wine "$program" "$@" || status=$?
exit "$status"
