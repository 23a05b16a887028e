#!/usr/bin/env bash
# A process that asks the machine to start a missing program 20000 times in a row: the machine
# logs the first few refusals, then says how many it left out, and its log stays small.
set -euo pipefail
machine=$1
log=$(mktemp)
trap 'rm -f "$log"' EXIT
started=$(date +%s)
"$machine" --headless --first "intruder exec-loop 20000" --time-limit 30000 2>"$log"
seconds=$(($(date +%s) - started + 1))
lines=$(wc -l <"$log")
bytes=$(wc -c <"$log")
echo "20000 refused starts: $lines lines, $bytes bytes on the machine's stderr"
head -n 3 "$log"
tail -n 2 "$log"
# The machine may write a burst of ten, then each second one line and one count of the lines it
# left out: a slow run (a sanitizer build on a busy machine) may write more, but never in step
# with the requests.
allowed=$((10 + 2 * seconds + 2))
if [ "$lines" -gt "$allowed" ]; then
  echo "the machine's log grew with the requests: $lines lines in $seconds s, $allowed allowed" >&2
  exit 1
fi
grep -q "suppressed" "$log" || { echo "no count of the suppressed lines" >&2; exit 1; }
