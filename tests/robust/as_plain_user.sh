#!/usr/bin/env bash
# Runs the command as the unprivileged user "nobody" when started as root; without root there is
# nothing to change (the plain test already runs unprivileged), so the test is skipped. So is it
# where the build lies in a folder that "nobody" cannot enter.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "not root: the plain run covers an unprivileged machine"
  exit 77
fi
as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all --bounding-set=-all)
if ! "${as_nobody[@]}" -- "$1" --help >/dev/null 2>&1; then
  echo "the user nobody cannot run $1 here"
  exit 77
fi
exec "${as_nobody[@]}" -- "$@"
