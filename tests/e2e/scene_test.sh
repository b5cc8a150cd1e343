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

# looking_down: the picture shows the floor's and the walls' pictures.
looking_down() {
    local floor walls
    picture down
    floor=$(share down PAVENT.bmp)
    walls=$(share down brickold2.bmp)
    seen="$floor pixels of PAVENT.bmp and $walls of brickold2.bmp of 76800 (at least 7680 of each expected)"
    [ "$floor" -ge 7680 ] && [ "$walls" -ge 7680 ]
}

# flown_on: the picture has moved on from work/level.ppm, and still shows walls.
flown_on() {
    local walls
    picture flown
    matching=$(matching_pixels "$work/level.ppm" "$work/flown.ppm")
    walls=$(share flown brickold2.bmp)
    seen="$matching of 76800 pixels unchanged (fewer than 61440 expected), $walls showing brickold2.bmp"
    [ "$matching" -lt 61440 ] && [ "$walls" -ge 7680 ]
}

check_program() {
    local what=$1 id matching
    id=$(wait_for_window ZUL "$e2e_start_seconds" 960 720)
    focus_window "$id"
    wait_for_start_view "$what" "$run"
    e2e_step "$what: the start view shows the ceiling in brickold2.bmp"

    # Cursor (600, 560) at zoom 3: Yaw 420, Pitch 156, looking down across the floor.
    xdotool mousemove 600 560 mousedown 3 2>/dev/null
    wait_until "$e2e_start_seconds" "$what: the view turned down with the right button held" looking_down
    xdotool mouseup 3 2>/dev/null
    e2e_step "$what: the right button turned the view to floors in PAVENT.bmp and walls in brickold2.bmp"

    # The right button steers without moving; the left one flies along the same view, one step a
    # frame, for as long as it is held.
    xdotool mousemove 480 360 mousedown 3 2>/dev/null
    wait_frames 3
    picture level
    xdotool mouseup 3 2>/dev/null
    xdotool mousedown 1 2>/dev/null
    wait_until "$e2e_start_seconds" "$what: the picture moving on with the left button held" flown_on
    xdotool mouseup 1 2>/dev/null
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
