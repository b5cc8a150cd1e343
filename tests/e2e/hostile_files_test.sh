#!/usr/bin/env bash
# End to end, in both programs: a FIFO in the place of a picture and of map/0.map. The window
# still opens (the Linux program names the picture on standard error), Ctrl+L shows "Loading
# failed" at once instead of waiting on the FIFO, and Escape still ends the program with 27.
# Then map/0.map as a link to a longer private (0600) map elsewhere: Ctrl+S saves through the link,
# keeping the link, the map's tail and its mode; once that map is read-only, Ctrl+S fails at once
# and leaves it alone, and so it does with a symbolic or a hard link to another file at the new
# file's name, and with the link itself made by another user in a map folder that all may write
# (1777; the Windows program, which sees no link's owner, follows no link in such a folder). The
# Windows program also refuses to save through a link that leads nowhere, and keeps it, and
# through a link to a path longer than MAX_PATH.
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

# fingerprint FILE: size and checksum.
fingerprint() { cksum <"$1"; }

# check_linked_saves NAME RUN_FOLDER PROGRAM...
check_linked_saves() {
    local name=$1 run=$2 folder id real before deadline
    shift 2
    folder=$(fresh_folder "$name-link" "$run")
    mkdir "$folder/elsewhere"
    real="$folder/elsewhere/real.map"
    # 15,999,998 zero bytes, then a tail that the save must keep.
    head -c 15999998 /dev/zero >"$real"
    printf 'tail that belongs to someone else' >>"$real"
    chmod 600 "$real"
    ln -s ../elsewhere/real.map "$folder/map/0.map"
    before=$(fingerprint "$real")

    start_program "$folder" "$@"
    id=$(wait_for_window ZUL 60 960 720)
    focus_window "$id"
    sleep 1
    press_ctrl s
    deadline=$((SECONDS + 60))
    while [ "$SECONDS" -lt "$deadline" ] && [ "$(fingerprint "$real")" = "$before" ]; do sleep 0.5; done
    [ "$(fingerprint "$real")" != "$before" ] || e2e_fail "$name: the save did not reach the linked map within 60 s"
    sleep 2  # the last pause
    [ -L "$folder/map/0.map" ] || e2e_fail "$name: map/0.map is no longer a link"
    [ "$(stat -c %s "$real")" = 16000031 ] || e2e_fail "$name: the linked map has $(stat -c %s "$real") bytes"
    [ "$(tail -c 33 "$real")" = "tail that belongs to someone else" ] || e2e_fail "$name: the tail was lost"
    [ "$(ls "$folder/elsewhere") $(ls "$folder/map")" = "real.map 0.map" ] ||
        e2e_fail "$name: the folders hold $(ls "$folder/elsewhere" "$folder/map" | tr '\n' ' ')"
    [ "$(head -c 7999999 "$real" | tr -d '\000' | wc -c)" -gt 1000000 ] || e2e_fail "$name: no dungeon in the linked map"
    [ "$(stat -c %a "$real")" = 600 ] || e2e_fail "$name: the private map is now of mode $(stat -c %a "$real")"
    e2e_step "$name: Ctrl+S saved through the link: the link, the map's tail and its mode 0600 are kept"

    # The same link, made by another user in a map folder that all may write (only root can
    # give a link away).
    if [ "$(id -u)" = 0 ]; then
        chmod 1777 "$folder/map"
        chown -h 65534:65534 "$folder/map/0.map"
        before=$(fingerprint "$real")
        refused_save "$id" "$name: through another user's link in a shared map folder"
        [ "$(fingerprint "$real")" = "$before" ] && [ "$(ls -A "$folder/elsewhere")" = real.map ] ||
            e2e_fail "$name: the save went through another user's link: $(ls -A "$folder/elsewhere" | tr '\n' ' ')"
        if [ "$name" = linux ]; then
            grep -qF 'zul: cannot save through ./map/0.map: it is a symbolic link of another user (uid 65534)' "$work/program.log" ||
                e2e_fail "$name: standard error does not say why the save was refused: $(tail -c 300 "$work/program.log")"
        fi
        chmod 755 "$folder/map"
        chown -h 0:0 "$folder/map/0.map"
        e2e_step "$name: Ctrl+S through another user's link in a 1777 map folder failed at once, touching nothing"
    fi

    chmod 444 "$real"
    before=$(fingerprint "$real")
    refused_save "$id" "$name: over the read-only map"
    [ "$(fingerprint "$real")" = "$before" ] || e2e_fail "$name: the read-only map was changed"
    [ "$(ls "$folder/elsewhere")" = "real.map" ] || e2e_fail "$name: the save left $(ls "$folder/elsewhere" | tr '\n' ' ')"
    e2e_step "$name: Ctrl+S over the read-only map failed at once and left it alone"

    # Someone else's file, linked in at the new file's name, is neither written nor moved.
    chmod 644 "$real"
    printf 'belongs to someone else' >"$folder/victim.txt"
    for link in "ln -s" ln; do
        (cd "$folder/elsewhere" && $link ../victim.txt real.map.saving)
        refused_save "$id" "$name: with \"$link\" at the new file's name"
        [ "$(fingerprint "$real")" = "$before" ] || e2e_fail "$name: the map was changed"
        [ "$(cat "$folder/victim.txt")" = 'belongs to someone else' ] || e2e_fail "$name: the linked file was changed"
        [ "$(ls -A "$folder/elsewhere" | tr '\n' ' ')" = "real.map real.map.saving " ] ||
            e2e_fail "$name: elsewhere/ holds $(ls -A "$folder/elsewhere" | tr '\n' ' ')"
        rm "$folder/elsewhere/real.map.saving"
    done
    e2e_step "$name: with a symbolic or a hard link at the new file's name Ctrl+S failed at once, leaving all alone"

    if [ "$name" = wine ]; then
        # Wine opens no link as itself, so it cannot tell where a link that leads nowhere would
        # lead: the Windows program refuses to save through it, and keeps it.
        rm "$real"
        refused_save "$id" "$name: through a link that leads nowhere"
        [ -L "$folder/map/0.map" ] && [ -z "$(ls -A "$folder/elsewhere")" ] ||
            e2e_fail "$name: the link that led nowhere was replaced, or a file made: $(ls -A "$folder/map" "$folder/elsewhere" | tr '\n' ' ')"
        e2e_step "$name: Ctrl+S through a link that leads nowhere failed at once and kept the link"
        # Wine gives no final name longer than MAX_PATH, so a map linked to one is refused.
        long="$folder/elsewhere/$(printf 'папка%.0s' {1..20})/$(printf 'x%.0s' {1..150})"
        mkdir -p "$long"
        printf 'a map far away' >"$long/real.map"
        ln -sfn "$long/real.map" "$folder/map/0.map"
        refused_save "$id" "$name: through a link to a path longer than MAX_PATH"
        [ "$(cat "$long/real.map")" = 'a map far away' ] && [ "$(ls -A "$long")" = real.map ] ||
            e2e_fail "$name: the map at the end of a long path was changed: $(ls -A "$long" | tr '\n' ' ')"
        e2e_step "$name: Ctrl+S through a link to a path of ${#long} characters failed at once, touching nothing"
    fi
    end_with_escape "$id"
}

echo "hostile_files_test: the Linux program on $DISPLAY"
[ -x "$build/run/zul" ] || e2e_fail "$build/run/zul is missing; scripts/build makes it"
check_fifos linux "$build/run" "$build/run/zul"
grep -qxF 'zul: cannot load .\bmp_cube\PAVENT.bmp: not a regular file' "$work/program.log" ||
    e2e_fail "the Linux program did not name the picture on standard error: $(head -c 300 "$work/program.log")"
e2e_step "linux: standard error says: $(grep -m1 PAVENT "$work/program.log")"
check_linked_saves linux "$build/run" "$build/run/zul"

if [ "${ZUL_E2E_WINE:-1}" != 0 ]; then
    echo "hostile_files_test: the Windows program under Wine on $DISPLAY"
    [ -f "$build/win/run/zul.exe" ] || e2e_fail "$build/win/run/zul.exe is missing; scripts/build makes it"
    check_fifos wine "$build/win/run" wine zul.exe
    check_linked_saves wine "$build/win/run" wine zul.exe
fi
echo "hostile_files_test: passed"
