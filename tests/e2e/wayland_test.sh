#!/usr/bin/env bash
# The Linux program on native Wayland, under weston: nested in the test's X server (its X11 back
# end gives it a seat from the X server's pointer and keyboard) the program starts, F1 ... F4
# each reopen its window at its size, Escape ends it with 27, and it writes nothing to standard
# error; under weston's headless back end (no seat) it ends at once with exit code 1 and one line
# that says why. Under sway, a tiling compositor, nested the same way, the window is given the
# whole 1200 x 720 output whatever size it asks for: the picture shows whole in it, fitted and
# centred on black, after the start and after each of F1 ... F4, and Escape ends it with 27.
# Needs DISPLAY (Xvfb); ZUL_BUILD names the build folder.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
e2e_require_tools weston sway swaymsg setpriv xdotool import convert
zul="$build/run/zul"
[ -x "$zul" ] || e2e_fail "$zul is missing; scripts/build makes it"
weston_pid=""
sway_pid=""
# e2e_cleanup reads the test's exit status, so it is handed on past stop_weston and stop_sway.
trap 'status=$?; set +e; stop_weston; stop_sway; (exit "$status"); e2e_cleanup' EXIT

# start_weston BACKEND: a weston of the test's own, in a private runtime folder: no panel, no
# animations, a black background, so the program's window is the only thing it shows.
weston_listens() {
    seen="no socket $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
    [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && return 0
    kill -0 "$weston_pid" 2>/dev/null || {
        cat "$weston_log" >&2
        e2e_fail "weston ended before it listened on $WAYLAND_DISPLAY"
    }
    return 1
}

start_weston() {
    export XDG_RUNTIME_DIR="$work/runtime-$1"
    export WAYLAND_DISPLAY=zul-test
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    printf '%s\n' '[core]' 'idle-time=0' '[shell]' 'background-color=0xff000000' 'panel-position=none' \
        'locking=false' 'animation=none' 'close-animation=none' 'startup-animation=none' \
        '[input-method]' 'path=' >"$work/weston.ini"
    weston --backend="$1-backend.so" --config="$work/weston.ini" --socket="$WAYLAND_DISPLAY" \
        --width=1400 --height=1100 >"$work/weston-$1.log" 2>&1 &
    weston_pid=$!
    weston_log="$work/weston-$1.log"
    wait_until "$e2e_start_seconds" "weston's $1 back end to listen" weston_listens
}

stop_weston() {
    [ -n "$weston_pid" ] || return 0
    kill "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
    weston_pid=""
}

wayland_window_shown() {
    local size
    kill -0 "$program_pid" 2>/dev/null || e2e_fail "the program ended before its ${1}x$2 window appeared"
    screenshot "$work/weston.png"
    size=$(convert "$work/weston.png" -crop 1400x1100+0+0 +repage "$work/empty.png" -compose difference -composite \
        -threshold 0 -bordercolor black -border 1 -trim -format '%wx%h' info: 2>/dev/null)
    seen="weston showing ${size:-nothing} of the program"
    [ "$size" = "${1}x$2" ]
}

# wait_for_wayland_window WIDTH HEIGHT: weston places the window where it likes, so its size is
# read from screenshots of weston's output: the part that differs from weston's own picture
# before the program started (a black background and weston's pointer, which the test never moves).
wait_for_wayland_window() {
    wait_until "$e2e_start_seconds" "the program's ${1}x$2 window on weston" wayland_window_shown "$1" "$2"
}

# weston_drawn: weston's output on screen is its own black background (the X server's grey
# pattern shows there until weston has drawn), where only its pointer is not black, and the
# same as at the last look (weston draws its pointer where the X server's pointer came in).
weston_drawn() {
    local lit differing=none
    [ -f "$work/empty.png" ] && mv "$work/empty.png" "$work/empty.previous.png"
    screenshot "$work/empty.png"
    convert "$work/empty.png" -crop 1400x1100+0+0 +repage "$work/empty.png"
    lit=$(convert "$work/empty.png" -fill white +opaque black -format '%[fx:round(mean*w*h)]' info:)
    [ -f "$work/empty.previous.png" ] && differing=$(compare -metric AE "$work/empty.png" "$work/empty.previous.png" null: 2>&1 || true)
    seen="$lit pixels of weston's output not black (fewer than 2000 expected), $differing changed since the last look"
    [ "$lit" -lt 2000 ] && [ "$differing" = 0 ]
}

check_on_weston_with_a_seat() {
    local compositor zoom
    start_weston x11
    compositor=$(timeout "$e2e_start_seconds" xdotool search --sync --onlyvisible --class '^Weston Compositor$' 2>/dev/null | head -n 1) ||
        e2e_fail "weston's X11 back end showed no window within $e2e_start_seconds s"
    xdotool mousemove 1590 1190 2>/dev/null
    xdotool windowfocus --sync "$compositor" 2>/dev/null || true
    wait_until "$e2e_start_seconds" "weston's own picture (a black background)" weston_drawn
    # Its frames are counted as start_program counts them, so that keys are held for three.
    frame_file="$work/wayland-frames"
    : >"$frame_file"
    (cd "$build/run" && SDL_VIDEODRIVER=wayland LD_PRELOAD="$build/tests/count_frames.so" ZUL_FRAME_COUNT_FILE="$frame_file" \
        exec ./zul) >"$work/out.log" 2>"$work/err.log" &
    program_pid=$!
    wait_for_wayland_window 960 720
    e2e_step "native Wayland: the window shows at 960x720"
    for zoom in 1 2 4 3; do
        press_key "F$zoom"
        wait_for_wayland_window $((320 * zoom)) $((240 * zoom))
        e2e_step "F$zoom reopened it at $((320 * zoom))x$((240 * zoom))"
    done
    press_key Escape
    expect_exit_code 27 Escape
    [ ! -s "$work/err.log" ] || e2e_fail "the program wrote to standard error: $(head -n 5 "$work/err.log")"
    e2e_step "Escape ended it with 27, and standard error stayed empty"
    stop_weston
}

check_on_weston_without_a_seat() {
    local code=0 display message
    start_weston headless
    for display in "" "$DISPLAY"; do
        code=0
        (cd "$build/run" && DISPLAY=$display SDL_VIDEODRIVER=wayland timeout "$e2e_start_seconds" ./zul) >"$work/out.log" 2>"$work/err.log" || code=$?
        message=$(cat "$work/err.log")
        [ "$code" != 124 ] || e2e_fail "without a seat (DISPLAY=\"$display\") the program was still running after $e2e_start_seconds s"
        [ "$code" = 1 ] || e2e_fail "without a seat (DISPLAY=\"$display\") the program ended with $code, expected 1"
        [ "$message" = "zul: cannot open a window: the Wayland compositor offers no seat (no keyboard or mouse)" ] ||
            e2e_fail "without a seat (DISPLAY=\"$display\") the program said \"$message\""
        e2e_step "no seat, DISPLAY=\"$display\": exit code 1, saying \"$message\""
    done
    stop_weston
}

# start_sway: a sway of the test's own whose one output is a 1200 x 720 window of the X server,
# without borders, so a lone window's tile is the whole output. sway refuses to start as root
# (it could not give root up for good), so it runs as nobody, with a runtime folder of its own
# in the test's folder; the program, as root, may still use it. The X server has no DRI3, so
# wlroots draws with its software renderer.
start_sway() {
    local deadline=$((SECONDS + e2e_start_seconds))
    export XDG_RUNTIME_DIR="$work/runtime-sway"
    chmod 711 "$work"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    chown nobody: "$XDG_RUNTIME_DIR"
    printf '%s\n' 'output X11-1 resolution 1200x720' 'default_border none' 'xwayland disable' >"$work/sway.config"
    chmod 644 "$work/sway.config"
    HOME="$XDG_RUNTIME_DIR" WLR_BACKENDS=x11 WLR_RENDERER=pixman \
        setpriv --reuid=nobody --regid=nogroup --clear-groups sway --config "$work/sway.config" >"$work/sway.log" 2>&1 &
    sway_pid=$!
    while :; do
        WAYLAND_DISPLAY=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | head -n 1)
        SWAYSOCK=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -type s -name 'sway-ipc.*' | head -n 1)
        [ -n "$WAYLAND_DISPLAY" ] && [ -n "$SWAYSOCK" ] && break
        kill -0 "$sway_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ] || {
            cat "$work/sway.log" >&2
            e2e_fail "sway did not start"
        }
        sleep 0.1
    done
    export WAYLAND_DISPLAY SWAYSOCK
    # Every window that sway maps adds a "new" event here.
    swaymsg --monitor --type subscribe '["window"]' >"$work/sway-windows.log" 2>&1 &
}

stop_sway() {
    [ -n "$sway_pid" ] || return 0
    kill "$sway_pid" 2>/dev/null || true
    wait "$sway_pid" 2>/dev/null || true
    sway_pid=""
}

# wait_for_sway_picture COUNT WHAT: waits until sway has mapped COUNT windows and its output
# shows the start view (the ceiling in brickold2.bmp under the status lines) whole in the
# 960 x 720 middle of the tile, fitted into it, with black bars beside it and no key-colour pixel.
wait_for_sway_picture() {
    local deadline=$((SECONDS + e2e_start_seconds)) windows=0 bars=255 keyed=1 shown=0 hud=no
    while :; do
        kill -0 "$program_pid" 2>/dev/null || e2e_fail "$2: the program ended"
        windows=$(grep -c '"change": *"new"' "$work/sway-windows.log" || true)
        screenshot "$work/sway.png"
        convert "$work/sway.png" -crop 1200x720+0+0 +repage "$work/tile.png"
        convert "$work/tile.png" -crop 960x720+120+0 +repage "$work/fitted.png"
        convert "$work/fitted.png" -sample 320x240 "$work/fitted.ppm"
        bars=$(convert "$work/tile.png" \( +clone -crop 120x720+0+0 \) \( -clone 0 -crop 120x720+1080+0 \) -delete 0 \
            -append -format '%[fx:round(255*maxima)]' info:)
        keyed=$(convert "$work/tile.png" -fill black +opaque "rgb(255,0,229)" -fill white -opaque "rgb(255,0,229)" \
            -format '%[fx:round(mean*w*h)]' info:)
        shown=$("$build/tests/picture_colours" "$work/fitted.ppm" "$build/run/bmp_cube/brickold2.bmp")
        hud=no
        (expect_hud_shows "$work/fitted.png" 3 "$work/hud.ppm") 2>/dev/null && hud=yes
        [ "$windows" = "$1" ] && [ "$bars" = 0 ] && [ "$keyed" = 0 ] && [ "$shown" -ge 61440 ] && [ "$hud" = yes ] && return 0
        [ "$SECONDS" -lt "$deadline" ] ||
            e2e_fail "$2: sway mapped $windows windows ($1 expected); the bars' brightest channel is $bars (0 expected), $keyed pixels have the key colour, $shown of 76800 picture pixels show brickold2.bmp (61440 expected) and the status lines show: $hud"
        sleep 0.5
    done
}

check_on_sway() {
    local zoom windows=1 output
    start_sway
    "$build/tests/expected_picture" hud "$work/hud.ppm" 12
    # Counted as on weston: a key held for a guessed second instead would repeat, and reopen the
    # window many times over.
    frame_file="$work/sway-frames"
    : >"$frame_file"
    (cd "$build/run" && SDL_VIDEODRIVER=wayland LD_PRELOAD="$build/tests/count_frames.so" ZUL_FRAME_COUNT_FILE="$frame_file" \
        exec ./zul) >"$work/out.log" 2>"$work/err.log" &
    program_pid=$!
    wait_for_sway_picture 1 "started"
    e2e_step "sway: the 960x720 window tiled at 1200x720 shows the whole picture, centred on black"
    # The output's X window takes the keyboard while the pointer is in it.
    output=$(xdotool search --onlyvisible --name '' 2>/dev/null | while read -r id; do
        [ "$(window_geometry "$id")" = "0 0 1200 720" ] && echo "$id"
    done | head -n 1)
    [ -n "$output" ] || e2e_fail "sway's output window is not on $DISPLAY"
    xdotool mousemove 600 360 2>/dev/null
    xdotool windowfocus --sync "$output" 2>/dev/null || true
    for zoom in 1 2 4 3; do
        press_key "F$zoom"
        windows=$((windows + 1))
        wait_for_sway_picture "$windows" "F$zoom"
        e2e_step "F$zoom reopened the window, asking for $((320 * zoom))x$((240 * zoom)); sway tiled it, and it shows the whole picture"
    done
    press_key Escape
    expect_exit_code 27 Escape
    [ ! -s "$work/err.log" ] || e2e_fail "the program wrote to standard error: $(head -n 5 "$work/err.log")"
    e2e_step "Escape ended it with 27, and standard error stayed empty"
    stop_sway
}

echo "wayland: zul on weston 10 and on sway, nested in $DISPLAY"
check_on_weston_with_a_seat
check_on_weston_without_a_seat
check_on_sway
echo "wayland: passed"
