#!/usr/bin/env bash
# Fails on every C++ file of the project whose layout differs from what clang-format makes of it
# with the project's .clang-format, and names the files.
set -euo pipefail
root=$1
clang_format=$2
if ! [ -x "$clang_format" ]; then
  echo "clang-format is not installed (scripts/install-deps.sh test installs it)"
  exit 1
fi
cd "$root"
mapfile -t files < <(find bench clients host platform ps2 tests wm -name '*.cpp' -o -name '*.h' | sort)
if ! report=$("$clang_format" --dry-run --Werror "${files[@]}" 2>&1); then
  grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u |
    sed 's/^/not formatted: /'
  echo "clang-format -i on these files lays them out as the project does"
  exit 1
fi
echo "${#files[@]} files formatted"
