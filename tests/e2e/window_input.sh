#!/usr/bin/env bash
# The desktop in a real SDL window on a virtual X server, driven by host mouse and keyboard events:
# the host pointer moves the cursor, every key reaches the client under it, Right Ctrl is Super,
# and closing the window ends the machine with status 0. Each step waits for the session's
# screenshot that says the previous one has been seen; while the pointer moves, also for the window
# to show exactly that screen: what changed reaches the window, and nothing else is drawn there.
set -euo pipefail
if [ -z "${WINDOW_INPUT_ON_XVFB:-}" ]; then
  # A virtual server of its own, whatever display the developer has.
  export WINDOW_INPUT_ON_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
machine=$1
output=$2
window_matches=$3
here=$(dirname "$0")
rm -rf "$output"
mkdir -p "$output"

await() {
  for _ in $(seq 600); do
    [ -f "$output/$1" ] && return 0
    kill -0 "$running" 2>/dev/null || break
    sleep 0.1
  done
  echo "window_input: the session never wrote $1" >&2
  return 1
}

"$machine" --script "$here/window/host_input.script" --output "$output" --time-limit 60000 &
running=$!
window=$(timeout 20 xdotool search --sync --name '^Merul$' | head -1)
await ready.png
"$window_matches" "$window" "$output/ready.png"
xdotool mousemove --window "$window" 600 500
await moved.png
"$window_matches" "$window" "$output/moved.png"
xdotool mousemove --window "$window" 200 200
await over-test.png
"$window_matches" "$window" "$output/over-test.png"
xdotool key a
xdotool type ";b'c[d]e\\f\`g"
xdotool key KP_1 KP_Enter KP_Divide Print Menu Num_Lock Scroll_Lock
xdotool keydown Control_R keyup Control_R
await typed.png
"$here/close_window.py" "$window"
status=0
wait "$running" || status=$?
if [ "$status" -ne 0 ]; then
  echo "window_input: the machine ended with status $status after the window was closed" >&2
  exit 1
fi
