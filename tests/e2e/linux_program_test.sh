#!/usr/bin/env bash
# The Linux program in a real window: what it shows, the zoom keys and its exit codes.
# Needs DISPLAY (Xvfb); ZUL_BUILD names the build folder (default build).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
e2e_require_tools xdotool import convert compare identify od

echo "linux_program: zul on $DISPLAY"
check_window_and_exits "$build/run" ./zul
echo "linux_program: passed"
