#!/usr/bin/env bash
# End to end: Ctrl+S typed while another program's window has the keyboard saves nothing; Ctrl+S
# in the running program shows the progress message and writes map/0.map of 15,999,998 bytes; in
# a fresh start, key 2 then Ctrl+L brings the saved world back on screen.
# Then the Windows program under Wine and the Linux program in one folder named 日本: the Windows
# program loads its pictures there; while either saves, Ctrl+S in the other fails at once and
# leaves its new file alone; the Windows program's second save there writes the same map as its
# first, even though a second copy of the Windows program in the same Wine prefix starts loading
# the map 2.5 s into that save, and that load works. Needs DISPLAY (Xvfb); ZUL_BUILD names the
# build folder (default build); ZUL_E2E_WINE=0 skips the Wine part.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
e2e_require_tools xdotool import convert compare identify od

map_file_made() {
    seen="the map folder holding \"$(ls "$1/map" | tr '\n' ' ')\""
    [ -f "$1/map/0.map" ]
}

# save_and_check FOLDER ZOOM WHAT: Ctrl+S, the message on screen, then the file in place.
save_and_check() {
    local folder=$1 zoom=$2 what=$3
    press_ctrl s
    wait_for_transfer "$what: the save" "$zoom"
    wait_until "$e2e_transfer_seconds" "$what: map/0.map" map_file_made "$folder"
    [ "$(stat -c %s "$folder/map/0.map")" = 15999998 ] ||
        e2e_fail "$what: map/0.map has $(stat -c %s "$folder/map/0.map") bytes, expected 15999998"
    [ "$(ls "$folder/map")" = "0.map" ] || e2e_fail "$what: the map folder holds $(ls "$folder/map" | tr '\n' ' ')"
    e2e_step "$what: Ctrl+S showed its progress and wrote map/0.map of 15999998 bytes"
}

# no_save_elsewhere FOLDER ID WHAT: with another program's window focused, Ctrl+S held for ten
# frames of the program leaves the map folder empty (a save would have made its new file at its
# first step); then the program's window ID gets the keyboard back.
no_save_elsewhere() {
    focus_other_window
    held_keys="s ctrl"
    xdotool keydown ctrl keydown s 2>/dev/null
    wait_frames 10
    xdotool keyup s keyup ctrl 2>/dev/null
    held_keys=""
    wait_frames 3
    [ -z "$(ls -A "$1/map")" ] || e2e_fail "$3: Ctrl+S typed into another window wrote $(ls "$1/map" | tr '\n' ' ')"
    end_other_window
    refocus_window "$2"
    e2e_step "$3: Ctrl+S held in another window saved nothing"
}

# refused_beside ID ZOOM X Y WHAT: refused_save in the window ID (at (X, Y)) while the other
# program saves into the same folder; the other program's new file stays the same file, not emptied.
refused_beside() {
    local held size
    held=$(stat -c %i "$folder/map/0.map.saving" 2>/dev/null) || e2e_fail "$5: the other program holds no new file"
    size=$(stat -c %s "$folder/map/0.map.saving")
    refused_save "$1" "$5" "$2" "$3" "$4"
    [ "$(stat -c %i "$folder/map/0.map.saving")" = "$held" ] || e2e_fail "$5: the other program's new file was replaced"
    [ "$(stat -c %s "$folder/map/0.map.saving")" -ge "$size" ] || e2e_fail "$5: the other program's new file was emptied"
    e2e_step "$5: Ctrl+S failed at once and left the other program's new file alone"
}

new_file_gone() {
    seen="the map folder holding \"$(ls "$folder/map" | tr '\n' ' ')\""
    [ ! -e "$folder/map/0.map.saving" ]
}

only_the_map() {
    seen="the map folder holding \"$(ls -A "$folder/map" | tr '\n' ' ')\""
    [ "$(ls -A "$folder/map")" = 0.map ]
}

new_file_held() {
    seen="the map folder holding \"$(ls "$folder/map" | tr '\n' ' ')\""
    [ -e "$folder/map/0.map.saving" ]
}

# wait_for_save_end WHAT ZOOM X Y: the save into $folder, by the program whose window is at
# (X, Y) at ZOOM, ends with map/0.map of 15,999,998 bytes alone in the map folder, and the program
# shows its frames again (the progress message is gone).
wait_for_save_end() {
    wait_until "$e2e_transfer_seconds" "$1: the end of the save (no map/0.map.saving)" new_file_gone
    wait_until "$e2e_transfer_seconds" "$1: the progress message to go" message_gone "$2" "$3" "$4"
    [ "$(ls "$folder/map")" = "0.map" ] || e2e_fail "$1: the map folder holds $(ls "$folder/map" | tr '\n' ' ')"
    [ "$(stat -c %s "$folder/map/0.map")" = 15999998 ] || e2e_fail "$1: map/0.map has $(stat -c %s "$folder/map/0.map") bytes"
    e2e_step "$1: the save ended with map/0.map of 15999998 bytes"
}

# new_window_id KNOWN_IDS...: the id of a visible window named ZUL that is none of these, as soon
# as one shows up (within a program start's two minutes).
new_window_id() {
    local deadline=$((SECONDS + e2e_start_seconds)) candidate
    while [ "$SECONDS" -lt "$deadline" ]; do
        for candidate in $(xdotool search --onlyvisible --name '^ZUL$' 2>/dev/null); do
            [[ " $* " == *" $candidate "* ]] || { echo "$candidate"; return 0; }
        done
        sleep 0.5
    done
    e2e_fail "no second window of the Windows program appeared within $e2e_start_seconds s"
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
id=$(wait_for_window ZUL "$e2e_start_seconds" 960 720)
focus_window "$id"
wait_for_start_view "Linux" "$folder"
screenshot "$work/mode0.png"
no_save_elsewhere "$folder" "$id" "Linux"
save_and_check "$folder" 3 "Linux"
end_with_escape "$id"

start_program "$folder" "$linux_run/zul"
id=$(wait_for_window ZUL "$e2e_start_seconds" 960 720)
focus_window "$id"
wait_for_start_view "Linux, started again" "$folder"
press_key 2
wait_frames 3
screenshot "$work/mode1.png"
press_ctrl l
wait_for_transfer "Linux: the load"
wait_frames 3
screenshot "$work/loaded.png"
before=$(differing "$work/mode1.png" "$work/mode0.png")
after=$(differing "$work/loaded.png" "$work/mode0.png")
e2e_step "screen pixels unlike the saved world: $before after key 2, $after after Ctrl+L"
[ "$after" -lt $((before / 4)) ] || e2e_fail "Ctrl+L did not bring the saved world back on screen"
end_with_escape "$id"
e2e_step "key 2 then Ctrl+L in a fresh start showed the saved world"

if [ "${ZUL_E2E_WINE:-1}" != 0 ]; then
    echo "map_files_test: the Windows program under Wine, beside the Linux program, on $DISPLAY"
    win_run="$build/win/run"
    [ -f "$win_run/zul.exe" ] || e2e_fail "$win_run/zul.exe is missing; scripts/build makes it"
    # A folder whose name is outside the ANSI code page.
    folder=$(fresh_folder 日本 "$win_run")
    # The Linux program first, with the other dungeon, in a small window at (1200, 900).
    start_program "$folder" "$linux_run/zul"
    lid=$(wait_for_window ZUL "$e2e_start_seconds" 960 720)
    focus_window "$lid"
    press_key 2
    press_key F1
    lid=$(wait_for_window ZUL "$e2e_start_seconds" 320 240)
    xdotool mousemove 1200 900 2>/dev/null
    press_key m
    wait_for_geometry "$lid" "1200 900 320 240" "$e2e_start_seconds"
    second_pid=$program_pid
    start_program "$folder" wine zul.exe
    wid=$(wait_for_window ZUL "$e2e_start_seconds" 960 720)
    wait_for_start_view "Wine in 日本" "$folder"
    e2e_step "Wine: the pictures load in a folder named 日本"
    no_save_elsewhere "$folder" "$wid" "Wine"

    refocus_window "$wid"
    press_ctrl s
    wait_until "$e2e_start_seconds" "Wine: the new file of its save" new_file_held
    refused_beside "$lid" 1 1200 900 "Linux, while the Windows program saves"
    wait_for_save_end "Wine, the first save in 日本" 3 0 0
    cp "$folder/map/0.map" "$work/wine.map"

    refocus_window "$lid"
    press_ctrl s
    wait_until "$e2e_start_seconds" "Linux: the new file of its save" new_file_held
    refused_beside "$wid" 3 0 0 "Wine, while the Linux program saves"
    wait_for_save_end "Linux" 1 1200 900
    ! cmp -s "$folder/map/0.map" "$work/wine.map" || e2e_fail "the Linux program's save did not reach map/0.map"

    # A second copy of the Windows program in the same Wine prefix, in a small window at (1200, 500).
    first_pid=$program_pid
    start_program "$folder" wine zul.exe
    third_pid=$program_pid
    program_pid=$first_pid
    bid=$(new_window_id "$wid" "$lid")
    focus_window "$bid"
    press_key F1
    bid=$(new_window_id "$wid" "$lid" "$bid")
    wait_for_geometry "$bid" "0 0 320 240" "$e2e_start_seconds"
    refocus_window "$bid"
    xdotool mousemove 1200 500 2>/dev/null
    press_key m
    wait_for_geometry "$bid" "1200 500 320 240" "$e2e_start_seconds"

    refocus_window "$wid"
    press_ctrl_seen s "Wine: the progress of the second save in 日本" message_shown 3 0 0
    # The second copy loads while the save is under way, a few seconds into it.
    sleep 2.5
    refocus_window "$bid"
    press_ctrl_seen l "Wine: the progress of the second copy's load" message_shown 1 1200 500
    refocus_window "$wid"
    # The map that the second copy reads is moved aside as 0.map.replaced, and goes once its load
    # ends, some seconds after the save.
    wait_until "$e2e_transfer_seconds" "Wine: the second save's new file in place of the map" new_file_gone
    wait_until "$e2e_transfer_seconds" "Wine: the map moved aside to go with the second copy's load" only_the_map
    wait_for_save_end "Wine, the second save in 日本, with the second copy loading" 3 0 0
    cmp -s "$folder/map/0.map" "$work/wine.map" || e2e_fail "Wine: the second save in 日本 differs from the first"
    e2e_step "Wine: the second save in 日本 wrote the same map as the first while the second copy loaded it"

    # The load may end a little after the save; an Escape pressed during it would go unseen.
    wait_until "$e2e_transfer_seconds" "Wine: the end of the second copy's load" message_gone 1 1200 500
    program_pid=$third_pid
    refocus_window "$bid"
    end_with_escape "$bid"
    program_pid=$first_pid
    e2e_step "Wine: the second copy's Ctrl+L in 日本 loaded the map, and Escape ended it"
    refocus_window "$wid"
    end_with_escape "$wid"
    program_pid=$second_pid
    second_pid=""
    end_with_escape "$lid"
fi
echo "map_files_test: passed"
