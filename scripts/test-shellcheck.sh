#!/usr/bin/env bash
# A stage of scripts/test.sh; what it does is in its usage below.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  cat <<'USAGE'
usage: scripts/test-shellcheck.sh [--help]

shellcheck over every shell script git knows (a .sh file, or one whose
first line runs sh or bash), following the files each one sources. Lists
each finding; must be clean.
USAGE
}
source scripts/command-line.sh
take_help_only test-shellcheck "$@"
source scripts/tracked-scripts.sh
mapfile -t files < <(tracked_scripts .sh '[/ ](ba)?sh( |$)')
shellcheck --external-sources --source-path=SCRIPTDIR --format=gcc -- "${files[@]}"
echo "${#files[@]} shell scripts clean"
