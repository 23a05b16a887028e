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

# Every fuzzer for a fixed time, on its seeds in tests/fuzz/corpus/NAME (NAME_fuzz is the
# program). New inputs go to the build folder; the seeds in the source tree stay as they are.
fuzz_seconds=${FUZZ_SECONDS:-20}
if command -v clang++ >/dev/null; then
  echo "== fuzz build"
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs" --target fuzzers
  for fuzzer in build/fuzz/tests/fuzz/*_fuzz; do
    name=$(basename "$fuzzer" _fuzz)
    echo "== fuzz $name for ${fuzz_seconds}s"
    mkdir -p "build/fuzz/corpus/$name"
    log="build/fuzz/$name.log"
    if ! "$fuzzer" -max_total_time="$fuzz_seconds" -print_final_stats=1 \
      "build/fuzz/corpus/$name" "tests/fuzz/corpus/$name" >"$log" 2>&1; then
      tail -60 "$log"
      exit 1
    fi
    grep -E "^stat::number_of_executed_units|DONE" "$log"
  done
else
  echo "== fuzz: clang++ is missing, no fuzz runs"
fi
