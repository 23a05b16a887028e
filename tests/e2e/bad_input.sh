#!/usr/bin/env bash
# A bad option or a bad script line stops the machine at once with a message naming it and a
# non-zero status; an expectation that never holds fails when its time is up.
set -uo pipefail
machine=$1
root=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect_failure WANTED_TEXT ARGS...: the machine must end non-zero within 20 s, saying WANTED_TEXT.
expect_failure() {
  local wanted=$1
  shift
  local output status
  output=$(timeout 20 "$machine" --headless --root "$root" "$@" 2>&1)
  status=$?
  if [ "$status" -eq 0 ] || [ "$status" -eq 124 ] || ! grep -qF -- "$wanted" <<<"$output"; then
    echo "FAIL: machine $* -> status $status, output: $output (wanted: $wanted)"
    failures=$((failures + 1))
  fi
}

script() {
  printf '%s\n' "$@" >"$work/case.script"
  echo "$work/case.script"
}

expect_failure "unknown option: --sise" --sise 10x10
expect_failure "--size wants WxH" --size 10x
expect_failure "--size wants WxH" --size 100000x100
expect_failure "--size needs a value" --size
expect_failure "--time-limit wants milliseconds" --time-limit soon
expect_failure "has no bin folder" --root "$work/nowhere"
expect_failure "cannot read the script" --script "$work/missing.script"
expect_failure "cannot start the first program" --first "no-such-program"
expect_failure "case.script:2: unknown command: jump" --script "$(script "move 1 2" "jump")"
expect_failure "case.script:1: usage: move X Y" --script "$(script "move 1")"
expect_failure "case.script:1: not a number: x" --script "$(script "move x 2")"
expect_failure "case.script:1: usage: wait N frames | wait N ms" --script "$(script "wait 5 parsecs")"
expect_failure "case.script:1: colour is 0xRRGGBB" --script "$(script "expect pixel 1 2 0x1000000")"
expect_failure "case.script:1: no key named nosuchkey" --script "$(script "key nosuchkey")"
expect_failure "case.script:1: usage: press left|right|middle" --script "$(script "press up")"
expect_failure "case.script:3: \"within\" ends the line" --script "$(script "# a comment" "" "expect gone probe within soon")"
# Well formed, but never true: it fails when its time is up, and the picture is kept.
expect_failure "case.script:1: pixel (0, 0) is" --first "probe idle" --output "$work" \
  --script "$(script "expect pixel 0 0 0x123456 within 200 ms")"
[ -f "$work/failure-line-1.png" ] || { echo "FAIL: no picture of the failure"; failures=$((failures + 1)); }
expect_failure "the time limit of 300 ms is over" --first "probe idle" --time-limit 300

# The window's options.
expect_failure "--scale wants a whole number from 1 to 8: 0" --scale 0
expect_failure "--scale wants a whole number from 1 to 8: 9" --scale 9
expect_failure "--scale wants a whole number from 1 to 8: 2x" --scale 2x
expect_failure "--record takes what is done in the window" --record "$work/session.script"

exit $((failures > 0))
