#!/usr/bin/env bash
# Runs the system. With a display, the desktop in a window (Right Ctrl stands in for the Super key;
# close the window or press Ctrl-C to stop). Without one, or when the display named cannot be
# opened, the demo session runs headless and writes screenshots, and says where they are. Extra
# arguments go to the machine (see --help). MACHINE and DEMO_OUTPUT choose another build's machine
# and another folder for the screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
machine=${MACHINE:-build/default/host/machine/machine}
output=${DEMO_OUTPUT:-build/default/demo}
no_display=4  # the machine's status when the display named cannot be opened

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${SDL_VIDEODRIVER:-}" != dummy ]; then
  echo "The desktop in a window. Right Ctrl is the Super key; close the window to stop."
  status=0
  "$machine" "$@" || status=$?
  [ "$status" -eq "$no_display" ] || exit "$status"
  # Someone who asked to run the system wants to see it: the demo shows it without a window.
  echo "The display ${DISPLAY:-$WAYLAND_DISPLAY} cannot be opened: playing the demo session headless."
else
  echo "No display: playing the demo session headless."
fi
mkdir -p "$output"
"$machine" --headless --script host/machine/demo.script --output "$output" --time-limit 60000 "$@"
echo "The screenshots are in $output/."
