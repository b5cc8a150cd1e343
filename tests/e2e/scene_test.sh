#!/usr/bin/env bash
# The dungeon on screen, in the Linux program and in the Windows program under Wine: at start the
# view fills with the ceiling in the default wall picture; a held right button turns the view
# down to floors in the paving picture and walls; the left button flies and the picture moves on.
# Needs DISPLAY (Xvfb); ZUL_BUILD names the build folder (default build).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
colours="$build/tests/picture_colours"
[ -x "$colours" ] || e2e_fail "$colours is missing; scripts/build makes it"
e2e_require_tools xdotool import convert compare identify od

# share NAME PICTURE: how many of the picture's 76,800 pixels show colours of bmp_cube/PICTURE.
share() { "$colours" "$work/$1.ppm" "$run/bmp_cube/$2"; }

# expect_share NAME PICTURE AT_LEAST WHAT
expect_share() {
    local got
    got=$(share "$1" "$2")
    [ "$got" -ge "$3" ] || e2e_fail "$4: only $got of 76800 pixels show $2 (at least $3 expected)"
}

# hold BUTTON X Y SECONDS NAME: holds a mouse button with the cursor at (X, Y), takes the picture
# while it is held, then lets go.
hold() {
    xdotool mousemove "$2" "$3" mousedown "$1" 2>/dev/null
    sleep "$4"
    picture "$5"
    xdotool mouseup "$1" 2>/dev/null
}

check_program() {
    local what=$1 id matching
    id=$(wait_for_window ZUL 60 960 720)
    focus_window "$id"
    wait_for_start_view "$what" "$run"
    e2e_step "$what: the start view shows the ceiling in brickold2.bmp"

    # Cursor (600, 560) at zoom 3: Yaw 420, Pitch 156, looking down across the floor.
    hold 3 600 560 0.8 down
    expect_share down PAVENT.bmp 7680 "$what looking down"
    expect_share down brickold2.bmp 7680 "$what looking down"
    e2e_step "$what: the right button turned the view to floors in PAVENT.bmp and walls in brickold2.bmp"

    # The right button steers without moving; the left one flies along the same view.
    hold 3 480 360 0.8 level
    hold 1 480 360 1.5 flown
    matching=$(matching_pixels "$work/level.ppm" "$work/flown.ppm")
    [ "$matching" -lt 61440 ] || e2e_fail "$what: flying left $matching of 76800 pixels unchanged"
    expect_share flown brickold2.bmp 7680 "$what after flying"
    e2e_step "$what: the left button flew on ($matching of 76800 pixels unchanged)"

    end_with_escape "$id"
}

echo "scene: the dungeon on $DISPLAY"
run="$build/run"
start_program "$run" ./zul
check_program zul

run="$build/win/run"
[ -f "$run/zul.exe" ] || e2e_fail "$run/zul.exe is missing; scripts/build makes it"
start_program "$run" wine zul.exe
check_program zul.exe
echo "scene: passed"
