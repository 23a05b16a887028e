#!/usr/bin/env bash
# Whole-factor scaling in a real window on a virtual X server: --scale 2, then a resize that leaves
# bars around the screen; the host pointer is mapped to the screen pixel under it both times, and
# each time the window comes to show exactly the screen, its bars black. The damage outlines are on
# all along, drawn by the machine over the window only, and gone from it once they have faded.
set -euo pipefail
if [ -z "${WINDOW_SCALE_ON_XVFB:-}" ]; then
  export WINDOW_SCALE_ON_XVFB=1
  exec xvfb-run -a -s "-screen 0 3200x2200x24" "$0" "$@"
fi
machine=$1
output=$2
window_matches=$3
script=$(dirname "$0")/window/scale_input.script
rm -rf "$output"
mkdir -p "$output"

await() {
  for _ in $(seq 200); do
    [ -f "$output/$1" ] && return 0
    sleep 0.1
  done
  echo "window_scale: the session never wrote $1" >&2
  return 1
}

"$machine" --scale 2 --show-damage --script "$script" --output "$output" --time-limit 60000 &
running=$!
trap 'kill $running 2>/dev/null || true' EXIT
window=$(timeout 20 xdotool search --sync --name '^Merul$' | head -1)
size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
if [ "$size" != 2048x1536 ]; then
  echo "window_scale: the window is $size, not 2048x1536" >&2
  exit 1
fi
await ready.png
"$window_matches" "$window" "$output/ready.png"
xdotool mousemove --window "$window" 1200 1000
await moved.png
"$window_matches" "$window" "$output/moved.png"
# Wholly on the server's screen, whose pixels are all it keeps of a window.
xdotool windowmove --sync "$window" 0 0
xdotool windowsize --sync "$window" 3100 2000
xdotool mousemove --window "$window" 1126 1032
await letterboxed.png
"$window_matches" "$window" "$output/letterboxed.png"
# The session ends once it has seen the pointer leave.
xdotool mousemove --window "$window" 726 632
wait "$running"
trap - EXIT
