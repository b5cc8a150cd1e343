#!/usr/bin/env bash
# End to end: Ctrl+S in the running program shows the progress message and writes map/0.map of
# 15,999,998 bytes; in a fresh start, key 2 then Ctrl+L brings the saved world back on screen.
# The Windows program under Wine is checked for saving. Needs DISPLAY (Xvfb); ZUL_BUILD names the
# build folder (default build); ZUL_E2E_WINE=0 skips the Wine part.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/lib.sh"

build=${ZUL_BUILD:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
e2e_require_tools xdotool import convert compare identify od

work=$(mktemp -d)
program_pid=""
cleanup() {
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then kill "$program_pid" 2>/dev/null || true; fi
    [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# start_program FOLDER COMMAND...: runs the program with FOLDER as its working directory.
start_program() {
    local folder=$1
    shift
    (cd "$folder" && exec "$@") >>"$work/program.log" 2>&1 &
    program_pid=$!
}

stop_program() {
    press_key Escape
    local deadline=$((SECONDS + 20))
    while kill -0 "$program_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.2; done
    kill -0 "$program_pid" 2>/dev/null && e2e_fail "the program did not end on Escape"
    wait "$program_pid" || true
    program_pid=""
}

# A working directory of the test's own: the pictures and an empty map folder.
fresh_folder() {
    local folder="$work/$1"
    mkdir -p "$folder/map"
    cp -r "$2/bmp_cube" "$folder/"
    echo "$folder"
}

press_ctrl() {
    xdotool keydown ctrl keydown "$1" 2>/dev/null
    sleep 0.3
    xdotool keyup "$1" keyup ctrl 2>/dev/null
}

# yellow_pixels FILE ZOOM: how many screen pixels of the progress message's place are pure yellow.
yellow_pixels() {
    local zoom=$2
    convert "$1" -crop "$((200 * zoom))x$((12 * zoom))+$((20 * zoom))+$(((240 - 100) * zoom))" +repage \
        -fill black +opaque "rgb(255,255,0)" -fill white -opaque "rgb(255,255,0)" \
        -format '%[fx:round(mean*w*h)]' info:
}

# save_and_check FOLDER ZOOM WHAT: Ctrl+S, the message on screen, then the file in place.
save_and_check() {
    local folder=$1 zoom=$2 what=$3 deadline
    press_ctrl s
    sleep 3
    screenshot "$work/saving.png"
    [ "$(yellow_pixels "$work/saving.png" "$zoom")" -gt 50 ] ||
        e2e_fail "$what: no progress message on screen three seconds into the save"
    deadline=$((SECONDS + 40))
    while [ "$SECONDS" -lt "$deadline" ] && ! [ -f "$folder/map/0.map" ]; do sleep 0.5; done
    [ -f "$folder/map/0.map" ] || e2e_fail "$what: map/0.map did not appear within 40 s"
    [ "$(stat -c %s "$folder/map/0.map")" = 15999998 ] ||
        e2e_fail "$what: map/0.map has $(stat -c %s "$folder/map/0.map") bytes, expected 15999998"
    [ "$(ls "$folder/map")" = "0.map" ] || e2e_fail "$what: the map folder holds $(ls "$folder/map" | tr '\n' ' ')"
    sleep 1.5
    e2e_step "$what: Ctrl+S showed its progress and wrote map/0.map of 15999998 bytes"
}

# differing FILE1 FILE2: how many screen pixels differ between the two screenshots.
differing() {
    compare -metric AE "$1" "$2" null: 2>&1 || true
}

echo "map_files_test: the Linux program on $DISPLAY"
linux_run="$build/run"
[ -x "$linux_run/zul" ] || e2e_fail "$linux_run/zul is missing; scripts/build makes it"
folder=$(fresh_folder linux "$linux_run")
start_program "$folder" "$linux_run/zul"
id=$(wait_for_window ZUL 30 960 720)
focus_window "$id"
sleep 1
screenshot "$work/mode0.png"
save_and_check "$folder" 3 "Linux"
stop_program

start_program "$folder" "$linux_run/zul"
id=$(wait_for_window ZUL 30 960 720)
focus_window "$id"
press_key 2
sleep 2
screenshot "$work/mode1.png"
press_ctrl l
sleep 3
screenshot "$work/loading.png"
[ "$(yellow_pixels "$work/loading.png" 3)" -gt 50 ] || e2e_fail "no progress message on screen during the load"
sleep 18
screenshot "$work/loaded.png"
before=$(differing "$work/mode1.png" "$work/mode0.png")
after=$(differing "$work/loaded.png" "$work/mode0.png")
e2e_step "screen pixels unlike the saved world: $before after key 2, $after after Ctrl+L"
[ "$after" -lt $((before / 4)) ] || e2e_fail "Ctrl+L did not bring the saved world back on screen"
stop_program
e2e_step "key 2 then Ctrl+L in a fresh start showed the saved world"

if [ "${ZUL_E2E_WINE:-1}" != 0 ]; then
    echo "map_files_test: the Windows program under Wine on $DISPLAY"
    e2e_require_tools wine wineserver wineboot
    win_run="$build/win/run"
    [ -f "$win_run/zul.exe" ] || e2e_fail "$win_run/zul.exe is missing; scripts/build makes it"
    export WINEPREFIX="$build/wine-e2e"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        timeout 90 wineboot -i >"$work/wineboot.log" 2>&1 || e2e_fail "wineboot could not prepare $WINEPREFIX"
        wineserver -w
    fi
    folder=$(fresh_folder wine "$win_run")
    cp "$win_run/zul.exe" "$folder/"
    start_program "$folder" wine zul.exe
    id=$(wait_for_window ZUL 60 960 720)
    focus_window "$id"
    sleep 1
    save_and_check "$folder" 3 "Wine"
    stop_program
fi
echo "map_files_test: passed"
