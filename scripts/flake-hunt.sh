#!/usr/bin/env bash
# The flake hunt (make flake-hunt): every end-to-end test and every test labelled "threads", round
# after round, first on a quiet machine and then beside a parallel build that keeps every core
# busy. Nothing is retried: a test that failed once is named with its count, and its output is kept.
# ROUNDS (default 30) and JOBS (default: the processor count) choose the length and the load;
# PRESETS (default "default tsan") the builds whose tests run: the optimised build's e2e and
# threads tests, and the ThreadSanitizer build's threads tests.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-30}
jobs=${JOBS:-$(nproc)}
read -r -a presets <<<"${PRESETS:-default tsan}"
out=build/flake-hunt
rm -rf "$out"
mkdir -p "$out"

echo "== build (${presets[*]})"
for preset in "${presets[@]}"; do
  cmake --preset "$preset" >"$out/configure-$preset.log"
  cmake --build --preset "$preset" -j "$jobs" >"$out/build-$preset.log" ||
    { tail -20 "$out/build-$preset.log"; exit 1; }
done

# One round: each preset's tests, the tsan preset's being its threads tests.
round() {
  local log=$1 status=0
  : >"$log"
  for preset in "${presets[@]}"; do
    local labels=()
    [ "$preset" = tsan ] || labels=(-L 'e2e|threads')
    ctest --preset "$preset" "${labels[@]}" -j "$jobs" --output-on-failure >>"$log" 2>&1 || status=1
  done
  return $status
}

# Tests run in a round, from the first round's log.
count_tests() {
  sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$1" | awk '{ sum += $1 } END { print sum }'
}

hunt() {
  local phase=$1
  local failed_rounds=0
  for n in $(seq 1 "$rounds"); do
    local log=$out/$phase-$n.log
    if ! round "$log"; then
      failed_rounds=$((failed_rounds + 1))
      # ctest lists the failures as "  123 - name (Failed)".
      sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (.*/\1/p' "$log" | sed "s/^/$phase /" >>"$out/failures.txt"
    fi
  done
  local tests
  tests=$(count_tests "$out/$phase-1.log")
  echo "$phase: $rounds rounds of $tests tests, $failed_rounds rounds with a failure"
}

: >"$out/failures.txt"
echo "== alone: $rounds rounds"
hunt alone

echo "== beside a parallel build: $rounds rounds"
# The load: the whole project built from nothing, again and again, with as many jobs as cores.
load_dir=$out/load-build
cmake -S . -B "$load_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$out/load.log"
# A process group of its own, so that the compilers go with it.
setsid bash -c 'while :; do cmake --build "$0" --clean-first -j "$1" || true; done' \
  "$load_dir" "$jobs" >>"$out/load.log" 2>&1 &
load=$!
stop_load() {
  kill -- "-$load" 2>/dev/null || true
  wait "$load" 2>/dev/null || true
}
trap stop_load EXIT
hunt loaded
stop_load
trap - EXIT

if [ -s "$out/failures.txt" ]; then
  echo "Failures (phase, test, times):"
  sort "$out/failures.txt" | uniq -c | awk '{ printf "  %s %s: %d of '"$rounds"'\n", $2, $3, $1 }'
  echo "The logs of the failing rounds are in $out/."
  exit 1
fi
echo "No failure. The logs are in $out/."
