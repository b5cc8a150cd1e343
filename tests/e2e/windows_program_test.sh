#!/usr/bin/env bash
# The Windows build under Wine: the file-call contract test and the Win32 back end's own tests
# (zul_win32_tests.exe), then the program end to end: what it shows, the zoom keys and its exit
# codes, also without a display.
# Needs DISPLAY (Xvfb); ZUL_BUILD names the build folder (default build).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
e2e_require_tools xdotool import convert compare identify od

run="$build/win/run"
unit_tests="$build/win/tests/zul_win32_tests.exe"
[ -f "$run/zul.exe" ] || e2e_fail "$run/zul.exe is missing; scripts/build makes it"
[ -f "$unit_tests" ] || e2e_fail "$unit_tests is missing; scripts/build makes it"

echo "windows_program: zul.exe under Wine on $DISPLAY"
prepare_wine
# The file-call contract test works in a folder of its own under the working directory, here one
# whose name is outside the ANSI code page; the FIFO it must refuse is made here, since no Windows
# call makes one.
mkdir "$work/日本"
mkfifo "$work/日本/fifo"
(cd "$work/日本" && wine "$unit_tests") >"$work/unit.log" 2>&1 || {
    cat "$work/unit.log" >&2
    e2e_fail "the Win32 back end's tests failed under Wine"
}
e2e_step "the Win32 back end's tests and the file-call contract pass under Wine, in a folder named 日本 ($(grep -o '[0-9]* tests\? from [0-9]* test suites\? ran' "$work/unit.log"))"

check_window_and_exits "$run" wine zul.exe

# Without a display no window can be had: the program ends at once with exit code 1. Wine's own
# processes are ended before (they would lend it their display) and after (they have none).
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
started=$SECONDS
code=0
(cd "$run" && env -u DISPLAY timeout "$e2e_start_seconds" wine zul.exe) >"$work/nodisplay.log" 2>&1 || code=$?
wineserver -k 2>/dev/null || true
[ "$code" != 124 ] || e2e_fail "without a display the program was still running after $e2e_start_seconds s"
[ "$code" = 1 ] || e2e_fail "without a display the program ended with exit code $code, expected 1"
e2e_step "without a display it ended with exit code 1 after $((SECONDS - started)) s"
echo "windows_program: passed"
