#!/usr/bin/env bash
# The whole program, start to close, on the in-memory back end under valgrind
# memcheck: no error and not one byte left allocated.
set -euo pipefail
cd "$(dirname "$0")/.."
valgrind --quiet --error-exitcode=1 --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all \
  build/host/tests/host/host_tests --gtest_filter='Program.*:Application.*' --gtest_brief=1
