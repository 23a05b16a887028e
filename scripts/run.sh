#!/usr/bin/env bash
# Runs the system. With a display, the desktop in a window (Right Ctrl stands in for the Super key;
# close the window or press Ctrl-C to stop). Without one, the demo session runs headless and writes
# screenshots, and says where they are. Extra arguments go to the machine (see --help).
set -euo pipefail
cd "$(dirname "$0")/.."
machine=build/default/host/machine/machine

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${SDL_VIDEODRIVER:-}" != dummy ]; then
  echo "The desktop in a window. Right Ctrl is the Super key; close the window to stop."
  exec "$machine" "$@"
fi

output=build/default/demo
mkdir -p "$output"
echo "No display: playing the demo session headless."
"$machine" --headless --script host/machine/demo.script --output "$output" --time-limit 60000 "$@"
echo "The screenshots are in $output/."
