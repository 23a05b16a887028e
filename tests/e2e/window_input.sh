#!/usr/bin/env bash
# The desktop in a real SDL window on a virtual X server, driven by host mouse and keyboard events:
# the host pointer moves the cursor, keys reach the client under it, Right Ctrl is Super.
set -euo pipefail
if [ -z "${WINDOW_INPUT_ON_XVFB:-}" ]; then
  # A virtual server of its own, whatever display the developer has.
  export WINDOW_INPUT_ON_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
machine=$1
output=$2
script=$(dirname "$0")/window/host_input.script
rm -rf "$output"
mkdir -p "$output"

await() {
  for _ in $(seq 200); do
    [ -f "$output/$1" ] && return 0
    sleep 0.1
  done
  echo "window_input: the session never wrote $1" >&2
  return 1
}

"$machine" --script "$script" --output "$output" --time-limit 60000 &
running=$!
window=$(timeout 20 xdotool search --sync --name '^Merul$' | head -1)
await ready.png
xdotool mousemove --window "$window" 600 500
await moved.png
xdotool mousemove --window "$window" 200 200
sleep 0.2
xdotool key a
xdotool keydown Control_R
sleep 0.1
xdotool keyup Control_R
wait "$running"
