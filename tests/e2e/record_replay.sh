#!/usr/bin/env bash
# A session becomes a test: the desktop in a real window on a virtual X server, driven with xdotool
# while the machine records it (--record), shortcut screenshots taken along the way; then the
# record replayed headless must give the same screenshots, byte for byte.
set -euo pipefail
if [ -z "${RECORD_REPLAY_ON_XVFB:-}" ]; then
  export RECORD_REPLAY_ON_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
machine=$1
output=$2
drive=$(dirname "$0")/window/record_drive.script
rm -rf "$output"
mkdir -p "$output/live" "$output/replay"
record=$output/session.script

await() {
  for _ in $(seq 300); do
    [ -f "$output/live/$1" ] && return 0
    sleep 0.1
  done
  echo "record_replay: the session never wrote $1" >&2
  return 1
}

"$machine" --record "$record" --script "$drive" --output "$output/live" --time-limit 60000 &
running=$!
trap 'kill $running 2>/dev/null || true' EXIT
window=$(timeout 20 xdotool search --sync --name '^Merul$' | head -1)
await ready.png
xdotool mousemove --window "$window" 250 200
await over-test.png
xdotool key h i
await typed.png
xdotool mousemove --window "$window" 300 100
await over-header.png
xdotool mousedown 1
await pressed.png
xdotool mousemove --window "$window" 380 180
xdotool mousemove --window "$window" 450 260
await dragged.png
xdotool mouseup 1
await released.png
xdotool key Pause
await screenshot-1.png
# Each shortcut screenshot is taken while the desktop is still, as a user takes one of what they
# see: only after it does the session go on.
xdotool key x
# Over the file manager: down to var, share, media, icon, and the last entry there, 3d.tga.
xdotool mousemove --window "$window" 300 300
await sarn.png
for step in "Down Return" "Down Return" "Down Return" "Down Down Return" "End Return"; do
  # shellcheck disable=SC2086
  xdotool key $step
done
await image.png
xdotool key Pause
await screenshot-2.png
kill -TERM $running
status=0
wait $running || status=$?
trap - EXIT
# Stopped by SIGTERM: 143, with the record written out.
[ "$status" -eq 143 ] || { echo "record_replay: the machine ended with $status" >&2; exit 1; }

echo "--- the record:"
cat "$record"
"$machine" --headless --script "$record" --output "$output/replay" --time-limit 60000
for shot in screenshot-1.png screenshot-2.png; do
  if ! cmp -s "$output/live/$shot" "$output/replay/$shot"; then
    echo "record_replay: the replay's $shot differs from the session's" >&2
    exit 1
  fi
done
echo "record_replay: the replay gave the session's screenshots"
