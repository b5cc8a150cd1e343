#!/usr/bin/env bash
# The status lines of the Linux program on screen at start-up, at zoom 3 and after F1 at zoom 1.
# Needs DISPLAY (Xvfb); ZUL_BUILD names the build folder (default build).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/lib.sh"
source "$here/hud_lib.sh"

build=${ZUL_BUILD:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
e2e_require_tools xdotool import convert identify

work=$(mktemp -d)
program_pid=""
cleanup() {
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then kill "$program_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

echo "linux_hud: zul on $DISPLAY"
"$build/tests/expected_hud" "$work/hud.ppm"
(cd "$build/run" && exec ./zul) >>"$work/zul.log" 2>&1 &
program_pid=$!
id=$(wait_for_window ZUL 20 960 720)
wait_for_backdrop "$work/zoom3.png" 3 20
expect_hud_shows "$work/zoom3.png" 3 "$work/hud.ppm"
e2e_step "the start-up status lines are on screen at zoom 3"

focus_window "$id"
press_key F1
id=$(wait_for_window ZUL 20 320 240)
wait_for_backdrop "$work/zoom1.png" 1 20
expect_hud_shows "$work/zoom1.png" 1 "$work/hud.ppm"
e2e_step "and at zoom 1 after F1"
echo "linux_hud: passed"
