#!/usr/bin/env bash
# How the machine stops: Ctrl-C (SIGINT to the terminal's process group) and SIGTERM end every
# program with the machine and give 130 and 143; a program that crashes is reported once, by
# name and signal; a display that is named but cannot be opened stops the run with status 4, and
# `make run` then plays the headless demo instead.
set -uo pipefail
machine=$1
probe_root=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The machine's programs, once "test" runs beside the window manager (up to 30 s).
programs_of() {
  local machine_pid=$1 children=""
  for _ in $(seq 300); do
    children=$(ps --ppid "$machine_pid" -o pid=,comm= 2>/dev/null)
    grep -qw test <<<"$children" && break
    sleep 0.1
  done
  awk '{ print $1 }' <<<"$children"
}

# stop SIGNAL TARGET WANTED_STATUS: a desktop in a session of its own, stopped by the signal sent
# to its whole process group (as the terminal sends Ctrl-C) or to the machine alone.
stop() {
  local signal=$1 target=$2 wanted=$3
  setsid "$machine" --headless --time-limit 60000 2>"$work/stop.err" &
  local machine_pid=$!
  local programs
  programs=$(programs_of "$machine_pid")
  [ "$(wc -w <<<"$programs")" -ge 2 ] || fail "$signal: the desktop did not come up: $programs"
  if [ "$target" = group ]; then kill "-$signal" -- "-$machine_pid"; else kill "-$signal" "$machine_pid"; fi
  local status=0
  wait "$machine_pid" || status=$?
  [ "$status" -eq "$wanted" ] || fail "$signal to the $target: status $status, not $wanted"
  if grep -q "has ended\|killed" "$work/stop.err"; then
    fail "$signal to the $target: $(cat "$work/stop.err")"
  fi
  for pid in $programs; do
    if kill -0 "$pid" 2>/dev/null; then
      fail "$signal to the $target: program $pid outlived the machine"
      kill -KILL "$pid"
    fi
  done
}

stop INT group 130
stop TERM group 143
stop TERM machine 143

# A crash during the session: reported once, with the program's name and the signal.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0"
status=0
output=$("$machine" --headless --root "$probe_root" --size 320x200 --time-limit 30000 \
  --first "probe crash" 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "crash: status $status: $output"
reports=$(grep -c "^machine: probe (process 2) killed by SIGSEGV$" <<<"$output")
[ "$reports" -eq 1 ] || fail "crash: $reports reports, not 1: $output"

# The first program's own crash ends the run, named.
status=0
output=$("$machine" --headless --root "$probe_root" --size 320x200 --time-limit 30000 \
  --first "probe child-crash" 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "owner crash: status $status"
grep -qx "machine: probe, the framebuffer's owner, has ended (killed by SIGSEGV)" <<<"$output" ||
  fail "owner crash: $output"

# A stale display: a number no server listens on. The display libraries SDL loads keep memory to
# the end, as in the window test; the machine's own leaks are the other runs' to find.
export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
display=4719
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
status=0
output=$(env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=":$display" timeout 20 "$machine" 2>&1) ||
  status=$?
[ "$status" -eq 4 ] || fail "stale display: status $status: $output"
grep -qF "cannot open the display DISPLAY=:$display" <<<"$output" || fail "stale display: $output"

# make run with it: the reason, then the demo.
status=0
output=$(env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=":$display" MACHINE="$machine" \
  DEMO_OUTPUT="$work/demo" timeout 120 "$(dirname "$0")/../../scripts/run.sh" 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "run.sh with a stale display: status $status: $output"
grep -qF "cannot be opened: playing the demo session headless" <<<"$output" ||
  fail "run.sh with a stale display: $output"
[ -f "$work/demo/7-3d.png" ] || fail "run.sh with a stale display: no demo screenshots: $output"

exit $((failures > 0))
