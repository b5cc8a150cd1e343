#!/usr/bin/env bash
# The Linux program's window resized by someone else, as tiling window managers do (here with
# xdotool, under the test's X server): wider, taller and smaller than asked, the window shows the
# whole picture scaled to the largest 4:3 size that fits, centred on black, with no key-colour
# pixel; the right button held on a point of that picture turns the view as it does on the same
# point at the asked size, and held on the black bar at the window's corner, as at the picture's
# corner. Needs DISPLAY (Xvfb); ZUL_BUILD names the build folder.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
e2e_require_tools xdotool import convert compare identify
zul="$build/run/zul"
[ -x "$zul" ] || e2e_fail "$zul is missing; scripts/build makes it"

# The client point that the look at the asked size and the looks in the fitted picture aim at:
# the middle of a zoom-3 block, so that a point a window pixel away still lies in it.
point_x=601
point_y=394

# fit WIDTH HEIGHT: sets fit_left, fit_top, fit_width and fit_height, the place of the 4:3
# picture in a window of this size: the largest that fits, centred (the odd pixel to the right
# or bottom). The sizes tested give whole pixels.
fit() {
    if [ $(($1 * 3)) -gt $(($2 * 4)) ]; then
        fit_height=$2 fit_width=$(($2 * 4 / 3))
    else
        fit_width=$1 fit_height=$(($1 * 3 / 4))
    fi
    fit_left=$((($1 - fit_width) / 2)) fit_top=$((($2 - fit_height) / 2))
}

# shown NAME WIDTH HEIGHT: a screenshot of the window at (0, 0) of this size into work/NAME.png,
# the 320 x 240 picture in its fitted place into work/NAME.ppm (each picture pixel is a block of
# at least a window pixel, so sampling at the blocks' centres gives it back), and how the rest
# looks: `bars` is the brightest channel of the bars (0 when they are black) and `keyed` the
# number of key-colour pixels in the window.
shown() {
    local file="$work/$1" width=$2 height=$3 bar_sizes bar size
    fit "$width" "$height"
    screenshot "$file.png"
    convert "$file.png" -crop "${width}x$height+0+0" +repage "$file.window.png"
    convert "$file.window.png" -crop "${fit_width}x$fit_height+$fit_left+$fit_top" +repage -sample 320x240 "$file.ppm"
    if [ "$fit_width" -lt "$width" ]; then
        bar_sizes="${fit_left}x$height+0+0 $((width - fit_left - fit_width))x$height+$((fit_left + fit_width))+0"
    elif [ "$fit_height" -lt "$height" ]; then
        bar_sizes="${width}x$fit_top+0+0 ${width}x$((height - fit_top - fit_height))+0+$((fit_top + fit_height))"
    else
        bar_sizes=""  # the window has the picture's size
    fi
    bars=0
    for bar in $bar_sizes; do
        size=$(convert "$file.window.png" -crop "$bar" +repage -format '%[fx:round(255*maxima)]' info:)
        [ "$size" -le "$bars" ] || bars=$size
    done
    keyed=$(convert "$file.window.png" -fill black +opaque "rgb(255,0,229)" -fill white -opaque "rgb(255,0,229)" \
        -format '%[fx:round(mean*w*h)]' info:)
}

# A fitted picture is drawn off-screen, where Mesa rasterises upside down relative to a window
# and so rounds some pixels on the edges of texels and faces the other way: up to 0.05 % of its
# pixels may differ from the window's own picture. A view turned by the smallest step (a zoom
# block of the cursor) differs in most of its pixels.
FITTED_DIFFERING=38

# expect_shown EXPECTED_PPM WIDTH HEIGHT WHAT [DIFFERING]: waits until the window shows the
# picture EXPECTED_PPM (but for at most DIFFERING pixels, default FITTED_DIFFERING) fitted on
# black bars without a key-colour pixel.
expect_shown() {
    local deadline=$((SECONDS + e2e_start_seconds)) least=$((76800 - ${5:-$FITTED_DIFFERING})) matching
    while :; do
        shown fitted "$2" "$3"
        matching=$(matching_pixels "$work/fitted.ppm" "$1")
        [ "$matching" -ge "$least" ] && [ "$bars" = 0 ] && [ "$keyed" = 0 ] && return 0
        [ "$SECONDS" -lt "$deadline" ] ||
            e2e_fail "$4: in the ${2}x$3 window, $matching of 76800 pixels of the ${fit_width}x$fit_height picture at ($fit_left, $fit_top) are as expected (at least $least), the bars' brightest channel is $bars (0 expected) and $keyed pixels have the key colour"
        sleep 0.5
    done
}

# look_at X Y NAME: the right button held with the cursor at (X, Y) of the asked-size window
# until the turned view has settled (two pictures alike, unlike the one before); its picture is
# work/NAME.ppm.
look_at() {
    local deadline=$((SECONDS + e2e_start_seconds))
    picture before
    xdotool mousemove "$1" "$2" mousedown 3 2>/dev/null
    picture "$3"
    while :; do
        sleep 0.5
        cp "$work/$3.ppm" "$work/previous.ppm"
        picture "$3"
        [ "$(matching_pixels "$work/$3.ppm" "$work/previous.ppm")" = 76800 ] &&
            [ "$(matching_pixels "$work/$3.ppm" "$work/before.ppm")" != 76800 ] && break
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the view held at ($1, $2) did not turn and settle within $e2e_start_seconds s"
    done
    xdotool mouseup 3 2>/dev/null
}

# look_in_fitted X Y WIDTH HEIGHT EXPECTED_PPM WHAT: the right button held at window pixel (X, Y)
# of the window of this size shows the picture EXPECTED_PPM.
look_in_fitted() {
    xdotool mousemove "$1" "$2" mousedown 3 2>/dev/null
    expect_shown "$5" "$3" "$4" "$6"
    xdotool mouseup 3 2>/dev/null
}

echo "fitted_picture: zul on $DISPLAY"
start_program "$build/run" ./zul
id=$(wait_for_window ZUL "$e2e_start_seconds" 960 720)
show_background "$id"  # the narrowest view: no spinning cube changes the picture
look_at 0 0 corner
look_at "$point_x" "$point_y" point
e2e_step "at the asked 960x720, the views looked at from the corner and from ($point_x, $point_y) taken"

for size in "1200 600 wider" "900 1100 taller" "640 420 smaller"; do
    read -r width height what <<<"$size"
    xdotool windowsize "$id" "$width" "$height" 2>/dev/null
    wait_for_geometry "$id" "0 0 $width $height" "$e2e_start_seconds"
    expect_shown "$work/point.ppm" "$width" "$height" "$what"
    e2e_step "$what ${width}x$height: the whole picture shows at ${fit_width}x$fit_height, centred at ($fit_left, $fit_top) on black"
    look_in_fitted 0 0 "$width" "$height" "$work/corner.ppm" "$what, held on the bar at the window's corner"
    look_in_fitted $((fit_left + (2 * point_x + 1) * fit_width / 1920)) $((fit_top + (2 * point_y + 1) * fit_height / 1440)) \
        "$width" "$height" "$work/point.ppm" "$what, held on the picture's ($point_x, $point_y)"
    e2e_step "$what: held on the bar it turns to the corner's view, held on the picture to the same point's view"
done

xdotool windowsize "$id" 960 720 2>/dev/null
wait_for_geometry "$id" "0 0 960 720" "$e2e_start_seconds"
expect_shown "$work/point.ppm" 960 720 "back at the asked size" 0
end_with_escape "$id"
e2e_step "back at 960x720 it shows the very picture of before, and Escape ends it with 27"
echo "fitted_picture: passed"
