#!/usr/bin/env bash
# The whole test suite: the optimised build, the sanitizer builds and the short fuzz runs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
passed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT

run_preset() {
  local preset=$1
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" | tee "$log"
  # A failing run has already ended the script; count what this one ran.
  local ran
  ran=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  passed=$((passed + ${ran:-0}))
}

run_preset default
run_preset asan
run_preset tsan

# Short fuzz runs, where clang is there to build them: each target from its seeds, for a fixed time,
# writing what it finds into a scratch folder rather than into the seeds.
if command -v clang++ >/dev/null; then
  echo "== fuzz build"
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs" --target fuzzers
  for target in build/fuzz/tests/fuzz/*_fuzz; do
    [ -x "$target" ] || continue
    name=$(basename "$target" _fuzz)
    scratch=$(mktemp -d)
    seeds=()
    [ -d "tests/fuzz/corpus/$name" ] && seeds=("tests/fuzz/corpus/$name")
    echo "== fuzz $name"
    # Crashes and slow inputs are written into the build folder, not into the source tree.
    mkdir -p build/fuzz/artifacts
    "$target" -max_total_time="${FUZZ_SECONDS:-20}" -artifact_prefix=build/fuzz/artifacts/ \
      "$scratch" "${seeds[@]}"
    rm -rf "$scratch"
    passed=$((passed + 1))
  done
fi

echo "summary: $passed passed, 0 failed"

