#!/usr/bin/env bash
# Builds what a run needs and starts the program (see usage below). Each step
# says what it does and where its log is, and a long one says every 10 s
# that it is still going.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'USAGE'
usage: scripts/run.sh [--help]

Builds what a run needs (formc and the form check for the host, the program
and the probe for Win64: no tests) and starts build/win64/app/win64_test.exe
under Wine:
  - on a desktop (DISPLAY set): in the prefix build/wineprefix (or
    WINEPREFIX), made on the first run; exits with the program's status;
  - with no display: on a virtual display, presses the button twice, saves
    a screenshot to build/run/window.png, prints the log's lines, closes the
    window and exits with the program's status.
Steps: set-up (installs what is missing: scripts/setup.sh, log build/setup.log),
build (log build/build.log), Wine prefix, run. Ctrl+C at any point ends
everything the run started (status 130).
USAGE
}

source scripts/command-line.sh
take_help_only run "$@"
source scripts/checkout-path.sh
check_checkout_path "$(pwd)"
check_checkout_writable run "$(pwd)"
# On a desktop the program runs in WINEPREFIX when set: a Wine prefix, an
# empty folder or a new one, this user's, told before any build.
if [[ -n ${DISPLAY:-} && -n ${WINEPREFIX:-} ]]; then
  source scripts/folder-check.sh
  check_wine_prefix run "$WINEPREFIX"
fi

beat=
# Says every 10 s that a step is still going, with the last progress line its log shows.
heartbeat() {
  local step=$1 log=$2 start=$SECONDS nap progress
  trap 'kill "$nap" 2>/dev/null; exit 0' TERM
  while true; do
    sleep 10 &
    nap=$!
    wait "$nap"
    progress=$(grep -a -o '^\[[0-9]*/[0-9]*\]' "$log" 2>/dev/null | tail -n 1 || true)
    echo "run: $step: still going after $((SECONDS - start)) s${progress:+, at $progress}"
  done
}
stop_heartbeat() {
  if [[ -n $beat ]]; then
    kill "$beat" 2>/dev/null || true
    wait "$beat" 2>/dev/null || true
    beat=
  fi
}
trap 'stop_heartbeat; echo "run: interrupted" >&2; exit 130' INT
trap 'stop_heartbeat; echo "run: stopped" >&2; exit 143' TERM

# step NAME LOG WHAT COMMAND...: runs COMMAND, which writes its output to LOG.
step() {
  local name=$1 log=$2 what=$3
  shift 3
  echo "run: $name: $what (log: $log)"
  heartbeat "$name" "$log" &
  beat=$!
  if ! "$@"; then
    stop_heartbeat
    tail -n 40 "$log" >&2
    echo "run: $name failed: see $log" >&2
    exit 1
  fi
  stop_heartbeat
}

mkdir -p build
step set-up build/setup.log "installing what is missing" bash -c 'scripts/setup.sh >build/setup.log 2>&1'
step build build/build.log "formc, the form check, the program and the probe" \
  scripts/build.sh --log build/build.log --for-run
trap - INT TERM
PYTHONDONTWRITEBYTECODE=1 exec /usr/bin/python3 scripts/run_program.py
