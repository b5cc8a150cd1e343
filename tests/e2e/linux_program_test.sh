#!/usr/bin/env bash
# The Linux program in a real window: its 960 x 720 window at (0, 0) shows the Backdrop enlarged
# without filtering, F1 reopens it at 320 x 240, Escape ends it with exit code 27 and a close
# request from the window system ends it with 0.
# Needs DISPLAY (Xvfb); ZUL_BUILD names the build folder (default build).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/lib.sh"

build=${ZUL_BUILD:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
run="$build/run"
e2e_require_tools xdotool import convert compare identify od

work=$(mktemp -d)
program_pid=""
cleanup() {
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then kill "$program_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

start_program() {
    (cd "$run" && exec ./zul) >>"$work/zul.log" 2>&1 &
    program_pid=$!
}

# expect_exit_code CODE WHAT: waits for zul to end and checks its exit code.
expect_exit_code() {
    local deadline=$((SECONDS + 20)) code=0
    while kill -0 "$program_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.2; done
    kill -0 "$program_pid" 2>/dev/null && e2e_fail "zul was still running 20 s after $2"
    wait "$program_pid" || code=$?
    program_pid=""
    [ "$code" = "$1" ] || e2e_fail "zul ended with exit code $code after $2, expected $1"
}

echo "linux_program: zul on $DISPLAY"
"$build/tests/expected_backdrop" "$work/backdrop.ppm"

start_program
id=$(wait_for_window ZUL 20)
expect_window_geometry "$id" 0 0 960 720
wait_for_backdrop "$work/zoom3.png" 3 20
expect_backdrop_shows "$work/zoom3.png" 3 "$work/backdrop.ppm"
e2e_step "window 960x720 at (0, 0) shows the Backdrop at zoom 3"

focus_window "$id"
press_key F1
id=$(wait_for_window ZUL 20 320 240)
expect_window_geometry "$id" 0 0 320 240
wait_for_backdrop "$work/zoom1.png" 1 20
e2e_step "F1 reopened it at 320x240 at (0, 0)"

focus_window "$id"
press_key Escape
expect_exit_code 27 Escape
e2e_step "Escape ended it with exit code 27"

start_program
id=$(wait_for_window ZUL 20 960 720)
"$build/tests/send_close" "$id" || e2e_fail "could not ask the window to close"
expect_exit_code 0 "the close request"
e2e_step "a close request ended it with exit code 0"
echo "linux_program: passed"
