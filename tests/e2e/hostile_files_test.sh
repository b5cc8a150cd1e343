#!/usr/bin/env bash
# End to end, in both programs: a FIFO in the place of a picture and of map/0.map. The window
# still opens (the Linux program names the picture on standard error), Ctrl+L shows "Loading
# failed" at once instead of waiting on the FIFO, and Escape still ends the program with 27.
# Needs DISPLAY (Xvfb); ZUL_BUILD names the build folder (default build); ZUL_E2E_WINE=0 skips Wine.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
e2e_require_tools xdotool import convert compare identify od

# check_fifos NAME RUN_FOLDER PROGRAM...: the whole run in a fresh folder whose PAVENT.bmp and
# map/0.map are FIFOs that nobody writes to.
check_fifos() {
    local name=$1 run=$2 folder id
    shift 2
    folder=$(fresh_folder "$name" "$run")
    [ "$1" = wine ] && cp "$run/zul.exe" "$folder/"
    rm "$folder/bmp_cube/PAVENT.bmp"
    mkfifo "$folder/bmp_cube/PAVENT.bmp" "$folder/map/0.map"
    : >"$work/program.log"

    start_program "$folder" "$@"
    id=$(wait_for_window ZUL 60 960 720)
    e2e_step "$name: the window opened with a FIFO as bmp_cube/PAVENT.bmp"

    focus_window "$id"
    sleep 1
    press_ctrl l
    sleep 0.4
    screenshot "$work/$name-load.png"
    [ "$(yellow_pixels "$work/$name-load.png" 3)" -gt 50 ] || e2e_fail "$name: no message on screen after Ctrl+L"
    e2e_step "$name: Ctrl+L with a FIFO as map/0.map showed its failure at once"

    sleep 2  # the failure stays on screen for one pause
    end_with_escape "$id"
    [ -p "$folder/map/0.map" ] && [ -p "$folder/bmp_cube/PAVENT.bmp" ] || e2e_fail "$name: a FIFO was replaced"
    e2e_step "$name: Escape then ended it with exit code 27; both FIFOs are as they were"
}

echo "hostile_files_test: the Linux program on $DISPLAY"
[ -x "$build/run/zul" ] || e2e_fail "$build/run/zul is missing; scripts/build makes it"
check_fifos linux "$build/run" "$build/run/zul"
grep -qxF 'zul: cannot load .\bmp_cube\PAVENT.bmp: not a regular file' "$work/program.log" ||
    e2e_fail "the Linux program did not name the picture on standard error: $(head -c 300 "$work/program.log")"
e2e_step "linux: standard error says: $(grep -m1 PAVENT "$work/program.log")"

if [ "${ZUL_E2E_WINE:-1}" != 0 ]; then
    echo "hostile_files_test: the Windows program under Wine on $DISPLAY"
    [ -f "$build/win/run/zul.exe" ] || e2e_fail "$build/win/run/zul.exe is missing; scripts/build makes it"
    check_fifos wine "$build/win/run" wine zul.exe
fi
echo "hostile_files_test: passed"
