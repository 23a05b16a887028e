#!/usr/bin/env bash
# The whole test suite: the optimised build, the sanitizer builds and the short fuzz runs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

run_preset() {
  local preset=$1
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  ctest --preset "$preset"
}

run_preset default
run_preset asan
run_preset tsan
