#!/usr/bin/env bash
# A stage of scripts/test.sh; what it does is in its usage below.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  cat <<'USAGE'
usage: scripts/test-sanitizers.sh [--help]

The host tests again, under AddressSanitizer and UndefinedBehaviorSanitizer.
USAGE
}
source scripts/command-line.sh
take_help_only test-sanitizers "$@"
check_checkout_writable test-sanitizers "$(pwd)"
cmake --preset host-sanitize >/dev/null
cmake --build --preset host-sanitize
ctest --preset host-sanitize
