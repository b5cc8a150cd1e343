#!/usr/bin/env bash
# The Windows build under Wine: the file-call contract test (zul_win32_tests.exe), then the
# program end to end: what it shows, the zoom keys and its exit codes.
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
# The file-call contract test works in a folder of its own; the FIFO it must refuse is made here,
# since no Windows call makes one.
mkdir "$work/files"
mkfifo "$work/files/fifo"
(cd "$work/files" && wine "$unit_tests") >"$work/unit.log" 2>&1 || {
    cat "$work/unit.log" >&2
    e2e_fail "the Win32 back end's file calls failed their contract test under Wine"
}
e2e_step "the Win32 back end's file calls pass the contract test under Wine ($(grep -o '[0-9]* tests\? from [0-9]* test suites\? ran' "$work/unit.log"))"

check_window_and_exits "$run" wine zul.exe
echo "windows_program: passed"
