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

echo "web_storage: map 0 of zul.html in headless browsers, beside zul on $DISPLAY"
"$build/tests/expected_picture" message "$work/saving_failed.ppm" "Saving failed"
"$build/tests/expected_picture" message "$work/loading_failed.ppm" "Loading failed"
folder=$(fresh_folder linux "$build/run")
map_saved() {
    seen="the map folder holding \"$(ls "$folder/map" | tr '\n' ' ')\""
    [ "$(ls "$folder/map")" = 0.map ]
}

start_program "$folder" "$build/run/zul"
id=$(wait_for_window ZUL "$e2e_start_seconds" 960 720)
focus_window "$id"
wait_for_start_view "the Linux program" "$folder"
press_key 2
press_ctrl s
wait_for_transfer "the Linux program's save"
wait_until "$e2e_transfer_seconds" "the Linux program's map/0.map" map_saved
press_key 1
press_ctrl l
wait_for_transfer "the Linux program's load"
wait_for_still_picture "$work/linux_loaded.ppm" 3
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
