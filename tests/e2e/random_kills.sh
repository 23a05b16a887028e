#!/usr/bin/env bash
# Kills "test" at random moments of its life, round after round: before its window shows, mid-drag,
# mid-resize. Each time the desktop must come back exactly as it was without the client. The seed
# is printed; pass it as the third argument to replay a run.
set -euo pipefail
machine=$1
output=$2
seed=${3:-$RANDOM}
RANDOM=$seed
echo "random_kills: seed $seed"
mkdir -p "$output"
script=$output/random_kills.script
{
  echo "expect pixel 130 95 0x3b6ea5"
  echo "move 1000 700"
  echo "kill test"
  echo "expect gone test within 15000 ms"
  echo "wait 5 frames"
  echo "snapshot bare"
  for round in $(seq 1 12); do
    echo "# round $round"
    echo "exec test"
    echo "wait $((RANDOM % 40)) ms"
    case $((RANDOM % 3)) in
      0) echo "move 250 100"
         echo "press left"
         echo "move $((300 + RANDOM % 200)) $((150 + RANDOM % 200))" ;;
      1) echo "move 400 280"
         echo "keydown super"
         echo "press right"
         echo "move $((450 + RANDOM % 200)) $((300 + RANDOM % 200))" ;;
      *) ;;
    esac
    echo "wait $((RANDOM % 30)) ms"
    echo "kill test"
    echo "expect gone test within 15000 ms"
    echo "release left"
    echo "release right"
    echo "keyup super"
    echo "move 1000 700"
    echo "expect same bare 0 0 1024 768 within 15000 ms"
  done
  echo "expect running wm"
} >"$script"
exec "$machine" --headless --script "$script" --output "$output" --time-limit 60000
