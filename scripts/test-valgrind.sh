#!/usr/bin/env bash
# A stage of scripts/test.sh; what it does is in its usage below.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  cat <<'USAGE'
usage: scripts/test-valgrind.sh [--help]

The whole program, start to close, on the in-memory back end under valgrind
memcheck: no error and not one byte left allocated.
USAGE
}
source scripts/command-line.sh
take_help_only test-valgrind "$@"
valgrind --quiet --error-exitcode=1 --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all \
  build/host/tests/host/host_tests --gtest_filter='Program.*:Application.*' --gtest_brief=1
