#!/usr/bin/env bash
# The whole test suite: the optimised build, the sanitizer builds and the short fuzz runs, or the
# stages named (default, asan, tsan, fuzz). Each stage prints one line of what ran and what it
# found; the whole output of every build, test run and fuzz run is kept in build/test-logs/. Every
# stage runs even when one before it failed, and the last line sums them up. JOBS sets the
# parallel jobs (default: the processor count); FUZZ_SECONDS the time of each fuzz run.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
stages=("$@")
[ ${#stages[@]} -eq 0 ] && stages=(default asan tsan fuzz)
logs=build/test-logs
mkdir -p "$logs"
passed=0
failed=0

# build PRESET [TARGET]: configures and builds; false (with the log's end shown) when that fails.
build() {
  local preset=$1 log=$logs/$1-build.log
  shift
  if cmake --preset "$preset" >"$log" 2>&1 &&
    cmake --build --preset "$preset" -j "$jobs" "$@" >>"$log" 2>&1; then
    return 0
  fi
  tail -30 "$log"
  echo "$preset: the build failed (log $log)"
  failed=$((failed + 1))
  return 1
}

test_preset() {
  local preset=$1
  build "$preset" || return
  local log=$logs/$preset-tests.log junit=$logs/$preset-tests.xml
  rm -f "$junit"
  ctest --preset "$preset" -j "$jobs" --output-junit "$PWD/$junit" >"$log" 2>&1
  if [ ! -f "$junit" ]; then
    tail -30 "$log"
    echo "$preset: the tests did not run (log $log)"
    failed=$((failed + 1))
    return
  fi
  local counts ran ok bad skipped
  counts=$(scripts/ctest_summary.py "$junit")
  read -r ok bad skipped <<<"$(head -1 <<<"$counts")"
  ran=$((ok + bad + skipped))
  echo "$preset: $ran tests, $ok passed, $bad failed, $skipped skipped (log $log)"
  tail -n +2 <<<"$counts"
  passed=$((passed + ok))
  failed=$((failed + bad))
}

# Short fuzz runs, where clang is there to build them: each target from its seeds, for a fixed time,
# writing what it finds into the build folder rather than into the seeds.
fuzz() {
  if ! command -v clang++ >/dev/null; then
    echo "fuzz: skipped, clang++ is not installed (scripts/install-deps.sh test installs it)"
    return
  fi
  build fuzz --target fuzzers || return
  mkdir -p build/fuzz/artifacts
  for target in build/fuzz/tests/fuzz/*_fuzz; do
    [ -x "$target" ] || continue
    local name log scratch seeds=()
    name=$(basename "$target" _fuzz)
    log=$logs/fuzz-$name.log
    scratch=$(mktemp -d)
    [ -d "tests/fuzz/corpus/$name" ] && seeds=("tests/fuzz/corpus/$name")
    if "$target" -max_total_time="${FUZZ_SECONDS:-20}" -artifact_prefix=build/fuzz/artifacts/ \
      "$scratch" "${seeds[@]}" >"$log" 2>&1; then
      echo "fuzz $name: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log" | tail -1), nothing found (log $log)"
      passed=$((passed + 1))
    else
      grep -m1 -E "ERROR|==[0-9]+==|deadly signal" "$log"
      echo "fuzz $name: FOUND A FAULT; $(grep -o 'Test unit written to .*' "$log" | tail -1) (log $log)"
      failed=$((failed + 1))
    fi
    rm -rf "$scratch"
  done
}

for stage in "${stages[@]}"; do
  case $stage in
    default | asan | tsan) test_preset "$stage" ;;
    fuzz) fuzz ;;
    *)
      echo "unknown stage: $stage (default, asan, tsan or fuzz)" >&2
      exit 2
      ;;
  esac
done

echo "summary: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
