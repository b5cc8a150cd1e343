#!/usr/bin/env bash
# The Linux program where a user can tell it from the Windows program: an unmapped window renders
# no frames until it is shown again; with a button held the pointer outside the window changes
# nothing, nor does a button held in another program's window; the letter keys follow the
# keyboard layout, also when it is switched while running; without a display it ends at once with
# exit code 1 and says why; started from another folder it still finds its pictures.
# Needs DISPLAY (Xvfb); ZUL_BUILD names the build folder.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
e2e_require_tools xdotool import convert compare identify od setxkbmap
zul="$build/run/zul"
[ -x "$zul" ] || e2e_fail "$zul is missing; scripts/build makes it"

# While the window is unmapped the program is watched for as long as 20 of the frames it renders
# while shown take (at least 2 s); a frame already begun when it was unmapped may still end.
check_unmapped_window_renders_nothing() {
    local id before after watch
    start_program "$build/run" ./zul
    id=$(wait_for_window ZUL "$e2e_start_seconds" 960 720)
    focus_window "$id"
    measure_frame_seconds
    xdotool windowunmap --sync "$id"
    sleep "$(awk -v t="$frame_seconds" 'BEGIN { printf "%.3f", t < 0.1 ? 0.5 : 5 * t }')"
    watch=$(awk -v t="$frame_seconds" 'BEGIN { printf "%.1f", t < 0.1 ? 2 : 20 * t }')
    before=$(program_frames)
    sleep "$watch"
    after=$(program_frames)
    [ "$after" = "$before" ] || e2e_fail "$((after - before)) frames were rendered in $watch s while the window was unmapped"
    xdotool windowmap --sync "$id"
    wait_frames 1
    e2e_step "unmapped, the window rendered no frame in $watch s (a frame took $frame_seconds s); shown again, it renders on"
    end_with_escape "$id"
}

# picture_at NAME X Y: the window's 960 x 720 picture, its top-left corner at (X, Y) on the screen.
picture_at() {
    screenshot "$work/$1.png"
    convert "$work/$1.png" -crop "960x720+$2+$3" +repage "$work/$1.ppm"
}

# With the right button held the view follows the cursor; outside the window it stays as it was at
# the edge. The view is narrowed first so that no spinning cube changes the picture.
check_pointer_outside_changes_nothing() {
    local id left=200 top=100 edge outside ex ey ox oy
    start_program "$build/run" ./zul
    id=$(wait_for_window ZUL "$e2e_start_seconds" 960 720)
    show_background "$id"
    xdotool mousemove "$left" "$top" 2>/dev/null
    press_key m
    wait_for_geometry "$id" "$left $top 960 720" "$e2e_start_seconds"
    for edge in "200 400 20 400" "1159 300 1500 300" "600 819 600 1100" "600 100 600 10"; do
        read -r ex ey ox oy <<<"$edge"
        xdotool mousemove "$ex" "$ey" mousedown 3 2>/dev/null
        wait_frames 3
        picture_at edge "$left" "$top"
        xdotool mousemove "$ox" "$oy" 2>/dev/null
        wait_frames 3
        picture_at outside "$left" "$top"
        xdotool mouseup 3 2>/dev/null
        [ "$(matching_pixels "$work/edge.ppm" "$work/outside.ppm")" = 691200 ] ||
            e2e_fail "with the right button held, the pointer at ($ox, $oy) outside the window changed the picture it showed at the edge ($ex, $ey)"
    done
    e2e_step "with the right button held, the pointer outside each edge shows the picture of the edge"
    end_with_escape "$id"
}

# The mouse buttons, like the keys, count only while the window has the keyboard: the left
# button held in another program's window neither steers nor flies.
check_other_window_takes_the_buttons() {
    local id
    start_program "$build/run" ./zul
    id=$(wait_for_window ZUL "$e2e_start_seconds" 960 720)
    show_background "$id"
    wait_frames 3
    picture_at before 0 0
    focus_other_window
    xdotool mousemove 1400 1000 mousedown 1 2>/dev/null
    wait_frames 10
    picture_at held 0 0
    xdotool mouseup 1 2>/dev/null
    [ "$(matching_pixels "$work/before.ppm" "$work/held.ppm")" = 691200 ] ||
        e2e_fail "the left button held in another window changed the program's picture"
    end_other_window
    e2e_step "the left button held in another window changed nothing"
    end_with_escape "$id"
}

# check_layout_key WHEN: on a French layout, the key that types m (the US ";" key) moves the window.
check_layout_key() {
    local id
    [ "$1" = "before the start" ] && set_layout fr
    start_program "$build/run" ./zul
    id=$(wait_for_window ZUL "$e2e_start_seconds" 960 720)
    if [ "$1" = "while running" ]; then
        wait_frames 3
        set_layout fr
        wait_frames 3
    fi
    focus_window "$id"
    xdotool mousemove 150 80 2>/dev/null
    press_key m
    wait_for_geometry "$id" "150 80 960 720" "$e2e_start_seconds"
    e2e_step "French layout set $1: the key that types m moved the window"
    end_with_escape "$id"
    restore_layout
}

check_no_display() {
    local display started code message
    for display in "" ":$((RANDOM + 1000))"; do
        started=$SECONDS
        code=0
        (cd "$build/run" && DISPLAY=$display timeout "$e2e_start_seconds" ./zul) >"$work/out.log" 2>"$work/err.log" || code=$?
        message=$(cat "$work/err.log")
        [ "$code" != 124 ] || e2e_fail "with DISPLAY=\"$display\" the program was still running after $e2e_start_seconds s"
        [ "$code" = 1 ] || e2e_fail "with DISPLAY=\"$display\" the program ended with $code, expected 1"
        [ "$(wc -l <"$work/err.log")" = 1 ] && [[ "$message" == "zul: cannot open a window: "?* ]] ||
            e2e_fail "with DISPLAY=\"$display\" the program said \"$message\", expected one line \"zul: cannot open a window: ...\""
        e2e_step "DISPLAY=\"$display\": exit code 1 after $((SECONDS - started)) s, saying \"$message\""
    done
}

check_started_elsewhere() {
    local id
    mkdir "$work/elsewhere"
    start_program "$work/elsewhere" "$zul"
    id=$(wait_for_window ZUL "$e2e_start_seconds" 960 720)
    wait_for_start_view "started from another folder" "$build/run"
    e2e_step "started from another folder, the start view shows brickold2.bmp"
    end_with_escape "$id"
}

echo "linux_window: zul on $DISPLAY"
check_unmapped_window_renders_nothing
check_pointer_outside_changes_nothing
check_other_window_takes_the_buttons
check_layout_key "before the start"
check_layout_key "while running"
check_no_display
check_started_elsewhere
echo "linux_window: passed"
