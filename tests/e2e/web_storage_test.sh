#!/usr/bin/env bash
# The browser program's map 0 in the browser's storage, in headless Chromium and Firefox: a table of storage
# faults, reloads during saves and the move of IDBFS's map, two tabs saving and loading, a lost WebGL
# context, and map 0 downloaded and opened against the Linux program's own save and load of the
# same world. Needs DISPLAY (Xvfb) for the Linux program and for Firefox's WebGL; ZUL_BUILD names
# the build folder (default build), whose web/ folder scripts/build --web makes.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
e2e_require_tools xdotool import convert compare identify
web_tests_init
web="$build/web"
[ -f "$web/zul.html" ] || e2e_fail "$web/zul.html is missing; scripts/build --web makes it"

# still_picture FILE: the 960 x 720 picture at (0, 0), once two screenshots a second apart agree.
still_picture() {
    local deadline=$((SECONDS + 60))
    screenshot "$work/still.png"
    convert "$work/still.png" -crop 960x720+0+0 +repage "$1"
    while [ "$SECONDS" -lt "$deadline" ]; do
        sleep 1
        cp "$1" "$work/still.previous.ppm"
        screenshot "$work/still.png"
        convert "$work/still.png" -crop 960x720+0+0 +repage "$1"
        [ "$(matching_pixels "$1" "$work/still.previous.ppm")" = $((960 * 720)) ] && return 0
    done
    e2e_fail "the picture on screen did not settle within 60 s"
}

# without_turret_line FILE OUT: the 960 x 720 picture with the status line that a load keeps
# from the world before ("SX=..,SY=..,SZ=.. turret=..", rows 594 to 629) blacked out.
without_turret_line() {
    convert "$1" -fill black -draw "rectangle 0,594 959,629" "$2"
}

# wait_for_no_message WHAT: waits up to a minute until the progress message's place shows no yellow.
wait_for_no_message() {
    local deadline=$((SECONDS + 60)) yellow
    while :; do
        screenshot "$work/message.png"
        yellow=$(yellow_pixels "$work/message.png" 3)
        [ "$yellow" -lt 10 ] && return 0
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "$1: the message was still on screen after 60 s ($yellow yellow pixels)"
        sleep 0.5
    done
}

echo "web_storage: map 0 of zul.html in headless browsers, beside zul on $DISPLAY"
"$build/tests/expected_picture" message "$work/saving_failed.ppm" "Saving failed"
"$build/tests/expected_picture" message "$work/loading_failed.ppm" "Loading failed"
folder=$(fresh_folder linux "$build/run")
start_program "$folder" "$build/run/zul"
id=$(wait_for_window ZUL 60 960 720)
focus_window "$id"
press_key 2
still_picture "$work/linux_world2.ppm"
without_turret_line "$work/linux_world2.ppm" "$work/world2_rest.ppm"
press_ctrl s
deadline=$((SECONDS + 180))
while [ "$SECONDS" -lt "$deadline" ] && ! [ -f "$folder/map/0.map" ]; do sleep 0.5; done
[ -f "$folder/map/0.map" ] || e2e_fail "the Linux program did not save map/0.map within 180 s"
wait_for_no_message "the save"
press_key 1
press_ctrl l
# The load is over once the picture is world 2's again, all but the turret count's line.
deadline=$((SECONDS + 180))
while :; do
    screenshot "$work/loading.png"
    convert "$work/loading.png" -crop 960x720+0+0 +repage "$work/loading.ppm"
    without_turret_line "$work/loading.ppm" "$work/loading_rest.ppm"
    matching=$(matching_pixels "$work/loading_rest.ppm" "$work/world2_rest.ppm")
    [ "$matching" = $((960 * 720)) ] && break
    [ "$SECONDS" -lt "$deadline" ] ||
        e2e_fail "180 s after Ctrl+L only $matching of 691200 pixels outside the turret line show world 2"
    sleep 1
done
still_picture "$work/linux_loaded.ppm"
end_with_escape "$id"
e2e_step "the Linux program saved world 2 and showed it loaded into world 1"

for browser in $(web_browsers); do
    for script in storage_faults_test save_reload_test two_tabs_test context_loss_test map_file_transfer_test; do
        case "$script" in
        storage_faults_test) args=("$work/saving_failed.ppm") ;;
        two_tabs_test) args=("$work/saving_failed.ppm" "$work/loading_failed.ppm") ;;
        map_file_transfer_test) args=("$folder/map/0.map" "$work/linux_loaded.ppm") ;;
        *) args=() ;;
        esac
        echo "  $script in $browser:"
        started=$SECONDS
        ZUL_BROWSER=$browser ZUL_WEB_FAILED="$work" node "$web_tests/$script.mjs" "$web" "${args[@]}" ||
            e2e_fail "$script failed in $browser"
        e2e_step "$browser took $((SECONDS - started)) s"
    done
done
echo "web_storage: passed"
