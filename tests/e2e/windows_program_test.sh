#!/usr/bin/env bash
# The Windows build under Wine: the Win32 back end's own tests (zul_win32_tests.exe), then the
# program end to end: its 960 x 720 window at (0, 0) shows the Backdrop, F1 reopens it at
# 320 x 240, Escape ends it with exit code 27, and a close request from the window system (what
# a window manager's close button sends) ends it with 0.
# Needs DISPLAY (Xvfb); ZUL_BUILD names the build folder (default build).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/lib.sh"

build=${ZUL_BUILD:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
run="$build/win/run"
send_close="$build/tests/send_close"
unit_tests="$build/win/tests/zul_win32_tests.exe"
[ -f "$run/zul.exe" ] || e2e_fail "$run/zul.exe is missing; scripts/build makes it"
[ -x "$send_close" ] || e2e_fail "$send_close is missing; scripts/build makes it"
[ -f "$unit_tests" ] || e2e_fail "$unit_tests is missing; scripts/build makes it"
e2e_require_tools wine wineserver wineboot xdotool import convert identify od

# A prefix of the test's own, so that ending its wineserver ends nothing but what this test started.
export WINEPREFIX="$build/wine-e2e"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no offers to install .NET or a browser engine

work=$(mktemp -d)
wine_pid=""
cleanup() {
    local status=$?
    if [ "$status" -ne 0 ] && [ -s "$work/wine.log" ]; then
        echo "--- the end of Wine's output:" >&2
        tail -n 20 "$work/wine.log" >&2
    fi
    if [ -n "$wine_pid" ] && kill -0 "$wine_pid" 2>/dev/null; then kill "$wine_pid" 2>/dev/null || true; fi
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

echo "windows_program: zul.exe under Wine on $DISPLAY"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    e2e_step "preparing the Wine prefix $WINEPREFIX"
    timeout 90 wineboot -i >"$work/wineboot.log" 2>&1 || e2e_fail "wineboot could not prepare $WINEPREFIX"
    wineserver -w
fi

mkdir "$work/files" "$work/files/map"
(cd "$work/files" && wine "$unit_tests") >"$work/unit.log" 2>&1 || {
    cat "$work/unit.log" >&2
    e2e_fail "the Win32 back end's tests failed under Wine"
}
e2e_step "the Win32 back end's tests pass under Wine ($(grep -o '[0-9]* tests\? from [0-9]* test suites\? ran' "$work/unit.log"))"

start_program() {
    (cd "$run" && exec wine zul.exe) >>"$work/wine.log" 2>&1 &
    wine_pid=$!
}

# expect_exit_code CODE WHAT: waits for zul.exe to end and checks its exit code.
expect_exit_code() {
    local deadline=$((SECONDS + 20)) code=0
    while kill -0 "$wine_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.2; done
    kill -0 "$wine_pid" 2>/dev/null && e2e_fail "zul.exe was still running 20 s after $2"
    wait "$wine_pid" || code=$?
    wine_pid=""
    [ "$code" = "$1" ] || e2e_fail "zul.exe ended with exit code $code after $2, expected $1"
}

start_program
id=$(wait_for_window ZUL 60)
expect_window_geometry "$id" 0 0 960 720
wait_for_backdrop "$work/zoom3.png" 3 20
"$build/tests/expected_backdrop" "$work/backdrop.ppm"
expect_backdrop_shows "$work/zoom3.png" 3 "$work/backdrop.ppm"
e2e_step "window 960x720 at (0, 0) shows the Backdrop at zoom 3"

focus_window "$id"
press_key F1
id=$(wait_for_window ZUL 20 320 240)
expect_window_geometry "$id" 0 0 320 240
wait_for_backdrop "$work/zoom1.png" 1 20
e2e_step "F1 reopened it at 320x240 at (0, 0), showing the Backdrop"

focus_window "$id"
press_key Escape
expect_exit_code 27 Escape
e2e_step "Escape ended it with exit code 27"

start_program
id=$(wait_for_window ZUL 60 960 720)
"$send_close" "$id" || e2e_fail "could not ask the window to close"
expect_exit_code 0 "the close request"
e2e_step "a close request ended it with exit code 0"
echo "windows_program: passed"
