#!/usr/bin/env bash
# Runs the system. Until the hosted machine is built, the window manager's start-up runs in the test
# harness and reports what it built.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "The hosted machine is not part of this build yet: running the window manager's start-up in the test harness."
exec build/default/tests/wm_unit_tests --gtest_filter='Startup.*'
