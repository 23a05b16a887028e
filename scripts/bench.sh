#!/usr/bin/env bash
# Runs every benchmark of the optimised build. The composition benchmarks come first, with their
# table of ratios; their own output and the JSON it is made from stay in build/default/bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/default/bench
echo "Composition benchmarks (about a minute)"
"$out/wm_bench" --benchmark_repetitions=5 --benchmark_min_time=0.1 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_out="$out/results.json" --benchmark_out_format=json >"$out/console.txt"
bench/ratios.py "$out/results.json" | tee "$out/ratios.md"
echo
for benchmark in "$out"/bench_*; do
  [ -x "$benchmark" ] && "$benchmark"
done
