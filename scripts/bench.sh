#!/usr/bin/env bash
# Runs every benchmark of the optimised build.
set -euo pipefail
cd "$(dirname "$0")/.."
for benchmark in build/default/bench/bench_*; do
  [ -x "$benchmark" ] && "$benchmark"
done
