#!/usr/bin/env bash
# Runs the command as the unprivileged user "nobody" when started as root; without root there is
# nothing to change (the plain test already runs unprivileged), so the test is skipped.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "not root: the plain run covers an unprivileged machine"
  exit 77
fi
exec setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all --bounding-set=-all -- "$@"
