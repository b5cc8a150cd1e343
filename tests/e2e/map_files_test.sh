#!/usr/bin/env bash
# End to end: Ctrl+S typed while another program's window has the keyboard saves nothing; Ctrl+S
# in the running program shows the progress message and writes map/0.map of 15,999,998 bytes; in
# a fresh start, key 2 then Ctrl+L brings the saved world back on screen.
# The Windows program under Wine is checked for saving. Needs DISPLAY (Xvfb); ZUL_BUILD names the
# build folder (default build); ZUL_E2E_WINE=0 skips the Wine part.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
e2e_require_tools xdotool import convert compare identify od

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

# no_save_elsewhere FOLDER ID WHAT: with another program's window focused, Ctrl+S held for three
# seconds leaves the map folder empty; then the program's window ID gets the keyboard back.
no_save_elsewhere() {
    focus_other_window
    xdotool keydown ctrl keydown s 2>/dev/null
    sleep 3
    xdotool keyup s keyup ctrl 2>/dev/null
    sleep 1
    [ -z "$(ls -A "$1/map")" ] || e2e_fail "$3: Ctrl+S typed into another window wrote $(ls "$1/map" | tr '\n' ' ')"
    end_other_window
    refocus_window "$2"
    e2e_step "$3: Ctrl+S held in another window saved nothing"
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
no_save_elsewhere "$folder" "$id" "Linux"
save_and_check "$folder" 3 "Linux"
end_with_escape "$id"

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
end_with_escape "$id"
e2e_step "key 2 then Ctrl+L in a fresh start showed the saved world"

if [ "${ZUL_E2E_WINE:-1}" != 0 ]; then
    echo "map_files_test: the Windows program under Wine on $DISPLAY"
    win_run="$build/win/run"
    [ -f "$win_run/zul.exe" ] || e2e_fail "$win_run/zul.exe is missing; scripts/build makes it"
    folder=$(fresh_folder wine "$win_run")
    start_program "$folder" wine zul.exe
    id=$(wait_for_window ZUL 60 960 720)
    focus_window "$id"
    sleep 1
    no_save_elsewhere "$folder" "$id" "Wine"
    save_and_check "$folder" 3 "Wine"
    end_with_escape "$id"
fi
echo "map_files_test: passed"
