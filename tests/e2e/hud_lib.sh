# Screenshot check of the status lines, sourced after lib.sh. The Backdrop has no white pixel, so
# the white pixels of expected_hud's picture are exactly the HUD's ink.

# expect_hud_shows SHOT ZOOM EXPECTED_PPM: every HUD ink pixel of the expected picture is white
# in the 320 x 240 picture shown at (0, 0) with this zoom.
expect_hud_shows() {
    local small=$1.hud.ppm ink shown
    convert "$1" -crop "$((320 * $2))x$((240 * $2))+0+0" +repage -sample 320x240 "$small"
    convert "$3" -fill black +opaque white "$small.expected.png"
    convert "$small" -fill black +opaque white "$small.shown.png"
    ink=$(convert "$small.expected.png" -format '%[fx:round(mean*w*h)]' info:)
    shown=$(convert "$small.expected.png" "$small.shown.png" -compose Multiply -composite \
        -format '%[fx:round(mean*w*h)]' info:)
    [ "$ink" -gt 1000 ] || e2e_fail "the expected HUD picture has only $ink white pixels"
    [ "$shown" = "$ink" ] || e2e_fail "only $shown of the $ink HUD pixels are white on screen"
}
