# Shared helpers of the end-to-end tests: finding the program's window, real key presses through
# the X server, screenshots, and checks of the zoomed Backdrop on screen. Sourced by the tests,
# which run under Xvfb without a window manager and end what they started in their own traps.

e2e_fail() {
    echo "FAIL: $*" >&2
    exit 1
}

e2e_step() { echo "  $*"; }

# Deadlines, in seconds, generous for a slow and busy machine: a program start or a window that
# opens (Wine's first window takes long), and a save or a load (seventeen steps of a frame and a
# one-second pause each). Waits for a few frames are counted in the program's own frames instead.
e2e_start_seconds=120
e2e_transfer_seconds=120

# wait_until SECONDS WHAT CONDITION...: runs CONDITION (a command) every 0.2 s until it succeeds;
# after SECONDS fails, saying that WHAT was awaited and what the condition last saw: a condition
# may put that into $seen.
wait_until() {
    local limit=$1 what=$2 deadline
    shift 2
    deadline=$((SECONDS + limit))
    seen=""
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "waited ${limit} s for $what${seen:+; seen: $seen}"
        sleep 0.2
    done
}

# e2e_init: the build folder ($build, from ZUL_BUILD, default build), a scratch folder ($work),
# a Wine prefix of the tests' own (so ending its wineserver ends only what the tests started),
# and a trap that ends whatever the test started.
e2e_init() {
    local root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    build=${ZUL_BUILD:-build}
    case "$build" in /*) ;; *) build="$root/$build" ;; esac
    work=$(mktemp -d)
    program_pid=""
    frame_file=""
    frame_seconds=""
    program_kind=""
    log_start=0
    other_pid=""
    second_pid=""
    saved_layout=""
    held_keys=""
    export WINEPREFIX="$build/wine-e2e"
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="  # no offers to install .NET or a browser engine
    trap e2e_cleanup EXIT
}

e2e_cleanup() {
    local status=$?
    if [ "$status" -ne 0 ] && [ -s "$work/program.log" ]; then
        echo "--- the end of the program's output:" >&2
        grep -v ':trace:fps:' "$work/program.log" | tail -n 20 >&2
    fi
    xdotool mouseup 1 2>/dev/null || true
    xdotool mouseup 3 2>/dev/null || true
    # A key left down would repeat into whatever program the X server shows next.
    [ -z "${held_keys:-}" ] || xdotool keyup $held_keys 2>/dev/null || true
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then kill "$program_pid" 2>/dev/null || true; fi
    if [ -n "$other_pid" ]; then kill "$other_pid" 2>/dev/null || true; fi
    if [ -n "$second_pid" ]; then kill "$second_pid" 2>/dev/null || true; fi
    if [ -f "$WINEPREFIX/system.reg" ]; then wineserver -k 2>/dev/null || true; fi
    restore_layout
    # ZUL_E2E_KEEP=1 keeps the scratch folder (screenshots, the programs' output) for a look.
    if [ "${ZUL_E2E_KEEP:-}" = 1 ]; then echo "--- kept $work" >&2; else rm -rf "$work"; fi
}

# set_layout LAYOUT: switches the X server's keyboard layout. The server is shared with whatever
# runs next, so the first switch remembers the layout it found, and restore_layout (also called
# by e2e_cleanup, however the test ends) puts it back.
set_layout() {
    [ -n "$saved_layout" ] || saved_layout=$(setxkbmap -query | awk '/^layout:/ { print $2 }')
    saved_layout=${saved_layout:-us}
    setxkbmap "$1"
}

restore_layout() {
    [ -z "$saved_layout" ] || setxkbmap "$saved_layout" 2>/dev/null || true
}

# prepare_wine: makes the Wine prefix the first time; that takes some seconds, minutes on a busy
# machine.
prepare_wine() {
    e2e_require_tools wine wineserver wineboot
    [ -f "$WINEPREFIX/system.reg" ] && return 0
    e2e_step "preparing the Wine prefix $WINEPREFIX"
    timeout 600 wineboot -i >"$work/wineboot.log" 2>&1 || e2e_fail "wineboot could not prepare $WINEPREFIX"
    wineserver -w
}

# fresh_folder NAME RUN_FOLDER: a working directory of the test's own under $work, holding the
# pictures of RUN_FOLDER, the Windows program if RUN_FOLDER has it (Wine runs it from its own
# folder) and an empty map folder; prints its path.
fresh_folder() {
    local folder="$work/$1"
    mkdir -p "$folder/map"
    cp -r "$2/bmp_cube" "$folder/"
    if [ -f "$2/zul.exe" ]; then cp "$2/zul.exe" "$folder/"; fi
    echo "$folder"
}

# start_program FOLDER COMMAND...: runs the program in the background with FOLDER as its working
# directory ("wine zul.exe" for the Windows program); sets program_pid. A test that runs two
# programs at once keeps the other one's in second_pid, which e2e_cleanup ends as well.
# The Linux program (a command named zul) gets count_frames preloaded, so program_frames counts
# its frames; Wine reports the Windows program's frame rate in program.log (its fps channel).
start_program() {
    local folder=$1
    shift
    frame_file=""
    frame_seconds=""
    program_kind=other
    log_start=$(stat -c %s "$work/program.log" 2>/dev/null || echo 0)
    if [ "$1" = wine ]; then
        prepare_wine
        program_kind=wine
        (cd "$folder" && WINEDEBUG=-all,+fps exec "$@") >>"$work/program.log" 2>&1 &
    elif [ "$(basename "$1")" = zul ] && [ -f "$build/tests/count_frames.so" ]; then
        program_kind=linux
        frame_file=$(mktemp "$work/frames.XXXXXX")
        (cd "$folder" && LD_PRELOAD="$build/tests/count_frames.so" ZUL_FRAME_COUNT_FILE="$frame_file" exec "$@") \
            >>"$work/program.log" 2>&1 &
    else
        (cd "$folder" && exec "$@") >>"$work/program.log" 2>&1 &
    fi
    program_pid=$!
}

# program_frames: how many frames the program started last has rendered (empty if they cannot be
# counted: only the Linux program's are).
program_frames() {
    [ -n "$frame_file" ] || return 0
    sed 's/^0*//; s/^$/0/' "$frame_file"
}

# frames_reached N: the program has rendered N frames, or has ended (a key like Escape ends it).
frames_reached() {
    local now
    now=$(program_frames)
    seen="$now frames"
    [ "$now" -ge "$1" ] || ! kill -0 "$program_pid" 2>/dev/null
}

wine_frame_rate() {
    local rate
    if ! kill -0 "$program_pid" 2>/dev/null; then
        frame_seconds=1  # it has ended: there are no more frames to wait for
        return 0
    fi
    # Copies of the Windows program started one after another write into one log: the slowest of
    # the last rates reported is taken, so that a key is held for three frames of each.
    rate=$(tail -c +"$((log_start + 1))" "$work/program.log" | sed -n 's/.*:trace:fps:.*@ approx \([0-9.]*\)fps.*/\1/p' |
        awk '$1 > 0 { rates[n++ % 6] = $1 } END { for (i = 0; i < n && i < 6; i++) if (i == 0 || rates[i] < rate) rate = rates[i]; print rate }')
    seen="${rate:-no} frame rate in Wine's log"
    [ -n "$rate" ] && frame_seconds=$(awk -v rate="$rate" 'BEGIN { printf "%.3f", 1 / rate }')
}

# measure_frame_seconds: sets frame_seconds to how long a frame of the running program takes: ten
# frames counted for the Linux program, the rate Wine reports for the Windows program, and one
# second for a program that cannot be watched (then only message keys are pressed in it).
measure_frame_seconds() {
    local start frames
    if [ -n "$frame_file" ]; then
        frames=$(program_frames)
        start=$(date +%s.%N)
        wait_until "$e2e_start_seconds" "ten frames of the program" frames_reached $((frames + 10))
        frame_seconds=$(awk -v start="$start" -v end="$(date +%s.%N)" 'BEGIN { printf "%.3f", (end - start) / 10 }')
    elif [ "$program_kind" = wine ]; then
        wait_until "$e2e_start_seconds" "Wine's report of the program's frame rate" wine_frame_rate
    else
        frame_seconds=1
    fi
}

# wait_frames N: until the program has rendered N more frames (or has ended): counted for the
# Linux program, N frame times (at least 0.3 s) for the others, whose frames cannot be counted.
wait_frames() {
    local frames
    if [ -n "$frame_file" ]; then
        frames=$(program_frames)
        wait_until "$e2e_start_seconds" "$1 more frames of the program (after frame $frames)" frames_reached $((frames + $1))
    else
        kill -0 "$program_pid" 2>/dev/null || return 0
        [ -n "$frame_seconds" ] || measure_frame_seconds
        kill -0 "$program_pid" 2>/dev/null || return 0
        sleep "$(awk -v n="$1" -v t="$frame_seconds" 'BEGIN { s = n * t; printf "%.3f", s < 0.3 ? 0.3 : s }')"
    fi
}

# program_ended: the program started by start_program has ended.
program_ended() {
    seen="the program still running"
    ! kill -0 "$program_pid" 2>/dev/null
}

# expect_exit_code CODE WHAT: waits for the program to end and checks its exit code.
expect_exit_code() {
    local code=0
    wait_until "$e2e_start_seconds" "the program to end after $2" program_ended
    wait "$program_pid" || code=$?
    program_pid=""
    [ "$code" = "$1" ] || e2e_fail "the program ended with exit code $code after $2, expected $1"
}

# end_with_escape ID: presses Escape in the window and checks that the program ends with 27.
end_with_escape() {
    focus_window "$1"
    press_key Escape
    expect_exit_code 27 Escape
}

e2e_require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || e2e_fail "$tool is not installed (scripts/install-deps installs it)"
    done
    [ -n "${DISPLAY:-}" ] || e2e_fail "DISPLAY is not set; the end-to-end tests need an X server (Xvfb)"
}

# web_tests_init: what the browser program's tests need: node, the browsers, and the npm packages
# of tests/web (puppeteer-core), installed from the lock file with npm ci when they are missing or
# older than it. Sets $web_tests to that folder.
web_tests_init() {
    web_tests=$(cd "$(dirname "${BASH_SOURCE[0]}")/../web" && pwd)
    e2e_require_tools node npm chromium firefox-esr
    [ "$web_tests/node_modules/.package-lock.json" -nt "$web_tests/package-lock.json" ] && return 0
    npm ci --prefix "$web_tests" --no-audit --no-fund >"$work/npm.log" 2>&1 || {
        cat "$work/npm.log" >&2
        e2e_fail "npm ci could not install the packages of $web_tests"
    }
}

# web_browsers: the browsers the browser program's tests run in: Chromium and Firefox, or only
# the one that ZUL_BROWSER names.
web_browsers() { echo "${ZUL_BROWSER:-chromium firefox}"; }

# window_geometry ID: prints "X Y WIDTH HEIGHT" of the window on the screen.
window_geometry() {
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null | grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9-]+$')"
    echo "${X:-?} ${Y:-?} ${WIDTH:-?} ${HEIGHT:-?}"
}

# wait_for_window NAME TIMEOUT [WIDTH HEIGHT]: prints the id of a visible window named exactly
# NAME (and of that size, if given) as soon as one shows up; fails after TIMEOUT seconds (never
# less than e2e_start_seconds), or at once when the program started by start_program has ended
# (its output then follows the failure).
wait_for_window() {
    local name=$1 timeout=$2 width=${3:-} height=${4:-}
    [ "$timeout" -ge "$e2e_start_seconds" ] || timeout=$e2e_start_seconds
    local deadline=$((SECONDS + timeout)) id geometry
    while [ "$SECONDS" -lt "$deadline" ]; do
        if [ -n "${program_pid:-}" ] && ! kill -0 "$program_pid" 2>/dev/null; then
            e2e_fail "the program ended before a visible window named \"$name\"${width:+ of size ${width}x${height}} appeared"
        fi
        for id in $(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null); do
            geometry=$(window_geometry "$id")
            if [ -z "$width" ] || [ "${geometry#* * }" = "$width $height" ]; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.2
    done
    e2e_fail "no visible window named \"$name\"${width:+ of size ${width}x${height}} appeared within ${timeout} s"
}

window_stands() {
    local geometry
    geometry=$(window_geometry "$1")
    seen="the window at/size \"$geometry\" (x y width height)"
    [ "$geometry" = "$2" ]
}

# wait_for_geometry ID "X Y WIDTH HEIGHT" TIMEOUT: waits until the window stands there (TIMEOUT
# is raised to a minute: a window that moves is a window that opens under Wine).
wait_for_geometry() {
    local timeout=$3
    [ "$timeout" -ge 60 ] || timeout=60
    wait_until "$timeout" "the window at/size \"$2\"" window_stands "$1" "$2"
}

# expect_window_geometry ID X Y WIDTH HEIGHT
expect_window_geometry() {
    local geometry
    geometry=$(window_geometry "$1")
    [ "$geometry" = "$2 $3 $4 $5" ] ||
        e2e_fail "window is at/size \"$geometry\" (x y width height), expected \"$2 $3 $4 $5\""
}

# focus_window ID: without a window manager nobody hands out the keyboard, so the pointer is put
# inside the window (pointer-root focus) and the window is given the input focus as well.
focus_window() {
    local x y width height
    read -r x y width height <<<"$(window_geometry "$1")"
    xdotool mousemove $((x + width / 2)) $((y + height / 2)) 2>/dev/null
    xdotool windowfocus --sync "$1" 2>/dev/null || true
}

# focus_other_window: opens another program's window (xev) beside the program's and gives it the
# keyboard, as a user switching to another program does; end_other_window closes it again.
focus_other_window() {
    e2e_require_tools xev
    xev -name OTHER -geometry 200x200+1300+900 >/dev/null 2>&1 &
    other_pid=$!
    focus_window "$(wait_for_window OTHER "$e2e_start_seconds")"
}

end_other_window() {
    kill "$other_pid" 2>/dev/null || true
    wait "$other_pid" 2>/dev/null || true
    other_pid=""
}

# refocus_window ID: gives the keyboard back to the window as a user does, with a click into it;
# Wine makes its window the foreground window again only on a click (or a window manager's word),
# which the program takes in with its next frames.
refocus_window() {
    focus_window "$1"
    xdotool click 1 2>/dev/null
    wait_frames 3
}

# press_key KEY: a real press through the X server's test extension, held for three frames of the
# program, so that its loop sees the key down in one whole iteration before it comes up again.
press_key() {
    held_keys=$1
    xdotool keydown "$1" 2>/dev/null
    wait_frames 3
    xdotool keyup "$1" 2>/dev/null
    held_keys=""
}

# press_ctrl KEY: KEY held together with Ctrl, as press_key holds it.
press_ctrl() {
    held_keys="$1 ctrl"
    xdotool keydown ctrl keydown "$1" 2>/dev/null
    wait_frames 3
    xdotool keyup "$1" keyup ctrl 2>/dev/null
    held_keys=""
}

# press_ctrl_seen KEY WHAT CONDITION...: Ctrl+KEY pressed, and again every 20 s, until CONDITION
# holds, for at most a program start's time. The Windows program takes keys only while its window
# is Wine's foreground window, which a click makes it once Wine has handled the click: with
# several copies on a busy machine, the first press may come before that.
press_ctrl_seen() {
    local key=$1 what=$2 presses=0 pressed_at=0
    shift 2
    wait_until "$e2e_start_seconds" "$what after Ctrl+$key" pressing_ctrl "$key" "$@"
    [ "$presses" = 1 ] || e2e_step "($what came after $presses presses of Ctrl+$key)"
}

# pressing_ctrl KEY CONDITION...: press_ctrl_seen's condition for wait_until: presses Ctrl+KEY at
# the first call and whenever 20 s have passed since the last press, then asks CONDITION. It
# counts in press_ctrl_seen's own presses and pressed_at.
pressing_ctrl() {
    local key=$1
    shift
    if [ "$presses" = 0 ] || [ $((SECONDS - pressed_at)) -ge 20 ]; then
        press_ctrl "$key"
        presses=$((presses + 1))
        pressed_at=$SECONDS
    fi
    "$@"
}

# yellow_pixels FILE ZOOM [X Y]: how many screen pixels of the progress message's place are pure
# yellow, in a window at (X, Y) (default (0, 0)).
yellow_pixels() {
    local zoom=$2 x=${3:-0} y=${4:-0}
    convert "$1" -crop "$((200 * zoom))x$((12 * zoom))+$((x + 20 * zoom))+$((y + (240 - 100) * zoom))" +repage \
        -fill black +opaque "rgb(255,255,0)" -fill white -opaque "rgb(255,255,0)" \
        -format '%[fx:round(mean*w*h)]' info:
}

# message_shown ZOOM X Y / message_gone ZOOM X Y: the progress or failure message is on screen
# (more than 50 yellow pixels in its place), or is not (fewer than 10), in a window at (X, Y).
message_shown() { message_yellow -gt 50 "$@"; }
message_gone() { message_yellow -lt 10 "$@"; }

# message_yellow TEST LIMIT ZOOM X Y: on a new screenshot, the count of yellow pixels in the
# message's place (put into $seen) passes `[ COUNT TEST LIMIT ]`.
message_yellow() {
    local test=$1 limit=$2 yellow
    shift 2
    screenshot "$work/message.png"
    yellow=$(yellow_pixels "$work/message.png" "$@")
    seen="$yellow yellow pixels in the message's place"
    [ "$yellow" "$test" "$limit" ]
}

# wait_for_transfer WHAT [ZOOM X Y]: a save or a load that was just started shows its progress
# message, and it ends: the message stays until the last step is over and a new frame is shown.
wait_for_transfer() {
    local what=$1 zoom=${2:-3} x=${3:-0} y=${4:-0}
    wait_until "$e2e_start_seconds" "$what: the progress message" message_shown "$zoom" "$x" "$y"
    wait_until "$e2e_transfer_seconds" "$what: the end of the transfer (its message gone)" message_gone "$zoom" "$x" "$y"
}

# refused_save ID WHAT [ZOOM X Y]: Ctrl+S in the window ID (at zoom 3 at (0, 0) unless given)
# shows its failure at once, and the message is gone after its one pause and a few frames: a save
# that went on would keep its progress on screen for sixteen one-second steps.
refused_save() {
    local id=$1 what=$2 zoom=${3:-3} x=${4:-0} y=${5:-0} limit
    refocus_window "$id"
    [ -n "$frame_seconds" ] || measure_frame_seconds
    press_ctrl s
    wait_until "$e2e_start_seconds" "$what: the failure message after Ctrl+S" message_shown "$zoom" "$x" "$y"
    limit=$(awk -v t="$frame_seconds" 'BEGIN { printf "%d", 8 + 10 * t + 0.999 }')
    wait_until "$limit" "$what: the failure message to go after its one pause (a save that went on keeps it)" \
        message_gone "$zoom" "$x" "$y"
}

# screenshot FILE: the whole screen into FILE (PNG), with FILE.rgb (raw 8-bit R, G, B) and
# FILE.width beside it for pixel_at.
screenshot() {
    import -window root "$1" || e2e_fail "could not take a screenshot"
    convert "$1" -depth 8 "rgb:$1.rgb" || e2e_fail "could not convert the screenshot $1"
    identify -format '%w' "$1" >"$1.width"
}

# pixel_at FILE X Y: prints "r,g,b" of screen pixel (X, Y), y counted downward from the top.
pixel_at() {
    local width
    width=$(cat "$1.width")
    od -An -tu1 -j $(((($3 * width) + $2) * 3)) -N3 "$1.rgb" | awk '{ printf "%s,%s,%s\n", $1, $2, $3 }'
}

# picture_pixel FILE ZOOM PX PY: "r,g,b" of pixel (PX, PY) of the 320 x 240 picture shown at
# (0, 0) with this zoom, PY counted upward from the bottom row 0; sampled at the block's centre.
picture_pixel() {
    local zoom=$2
    pixel_at "$1" $(($3 * zoom + zoom / 2)) $(((239 - $4) * zoom + zoom / 2))
}

# expect_picture_pixel FILE ZOOM PX PY R,G,B WHAT
expect_picture_pixel() {
    local got
    got=$(picture_pixel "$1" "$2" "$3" "$4")
    [ "$got" = "$5" ] || e2e_fail "$6: picture pixel ($3, $4) is ($got), expected ($5)"
}

# expect_pixel_zoom FILE ZOOM: the picture fills 320*ZOOM x 240*ZOOM at (0, 0) in blocks of
# ZOOM x ZOOM identical pixels, i.e. it is enlarged without filtering.
expect_pixel_zoom() {
    local width=$((320 * $2)) height=$((240 * $2)) differing
    differing=$(convert "$1" -crop "${width}x${height}+0+0" +repage \( +clone -sample 320x240 -sample "${width}x${height}!" \) \
        -metric AE -compare -format '%[distortion]' info: 2>/dev/null)
    [ "$differing" = "0" ] ||
        e2e_fail "the picture is not a ${2}x pixel zoom: ${differing:-?} screen pixels differ from their block"
}

# expect_backdrop_frame FILE ZOOM: the Backdrop's fixed parts are on screen: the pure-green border
# and line on row 227, the pure-blue band on rows 228..238 and green-only noise beside the border.
# Samples stay clear of the status lines (columns 6..293 of the band), and only pixels next to the
# border are taken from the noise, since the scene is drawn over the middle.
expect_backdrop_frame() {
    local file=$1 zoom=$2 green="0,255,0" blue="0,0,255" x y pixel
    for y in 0 1 60 119 120 200 227 228 233 238 239; do
        expect_picture_pixel "$file" "$zoom" 0 "$y" "$green" "left border"
        expect_picture_pixel "$file" "$zoom" 319 "$y" "$green" "right border"
    done
    for x in 0 1 2 100 160 250 317 318 319; do
        expect_picture_pixel "$file" "$zoom" "$x" 0 "$green" "bottom border"
        expect_picture_pixel "$file" "$zoom" "$x" 239 "$green" "top border"
    done
    for x in 0 1 5 294 300 318 319; do
        expect_picture_pixel "$file" "$zoom" "$x" 227 "$green" "line under the band"
    done
    for y in 228 231 235 238; do
        for x in 1 2 5 294 300 317 318; do
            expect_picture_pixel "$file" "$zoom" "$x" "$y" "$blue" "blue band"
        done
    done
    local greens=""
    for y in 1 2 3 4 5 6 7 8; do
        for x in 1 318; do
            pixel=$(picture_pixel "$file" "$zoom" "$x" "$y")
            case "$pixel" in
            0,*,0) greens="$greens ${pixel#0,}" ;;
            *) e2e_fail "noise: picture pixel ($x, $y) is ($pixel), expected red and blue 0" ;;
            esac
        done
    done
    [ "$(tr ' ' '\n' <<<"$greens" | sort -u | grep -c .)" -ge 4 ] ||
        e2e_fail "noise: the pixels beside the border are not noise (greens:$greens)"
}

backdrop_frame_shown() {
    screenshot "$1"
    seen=$( (expect_pixel_zoom "$1" "$2" && expect_backdrop_frame "$1" "$2") 2>&1) && return 0
    seen=${seen#FAIL: }
    return 1
}

# wait_for_backdrop FILE ZOOM TIMEOUT: screenshots until the Backdrop checks pass (the window can
# show up before its first frame is presented); TIMEOUT is raised to a minute, since a window that
# has just opened may take that long to show its first frame under Wine.
wait_for_backdrop() {
    local timeout=$3
    [ "$timeout" -ge 60 ] || timeout=60
    wait_until "$timeout" "the Backdrop at zoom $2 on screen" backdrop_frame_shown "$1" "$2"
}

# picture NAME: the 320 x 240 picture of a zoom-3 screenshot as work/NAME.ppm.
picture() {
    screenshot "$work/$1.png"
    convert "$work/$1.png" -crop 960x720+0+0 +repage -sample 320x240 "$work/$1.ppm"
}

# ceiling_pixels NAME RUN_FOLDER: takes picture NAME and prints how many of its 76800 pixels show
# colours of the start view's ceiling, RUN_FOLDER/bmp_cube/brickold2.bmp.
ceiling_pixels() {
    picture "$1"
    "$build/tests/picture_colours" "$work/$1.ppm" "$2/bmp_cube/brickold2.bmp"
}

start_view_shown() {
    local shown
    shown=$(ceiling_pixels start "$1")
    seen="$shown of 76800 pixels showing brickold2.bmp (at least 61440 expected)"
    [ "$shown" -ge 61440 ]
}

# wait_for_start_view WHAT RUN_FOLDER: Yaw and Pitch start at 0, so the view looks straight at
# the start cell's ceiling, which fills it: waits until at least 80 % of the zoom-3 picture shows
# colours of RUN_FOLDER/bmp_cube/brickold2.bmp (picture work/start.ppm); the first frames of a
# program that has just started may take a minute on a busy machine.
wait_for_start_view() {
    wait_until "$e2e_start_seconds" "$1 at start: the ceiling in brickold2.bmp" start_view_shown "$2"
}

# matching_pixels A B: how many pixels of two pictures of the same size are exactly equal.
matching_pixels() {
    local total differing
    total=$(convert "$1" -format "%[fx:w*h]" info:)
    differing=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
    echo $((total - ${differing%% *}))
}

# expect_backdrop_shows SHOT ZOOM EXPECTED_PPM: wherever the scene leaves the background the
# Backdrop shows exactly, noise included. Random green matches by chance in well under 1 % of
# the pixels, so at least 5 % exact matches means it is the very Backdrop that the program built.
expect_backdrop_shows() {
    local small=$1.small.ppm matching
    convert "$1" -crop "$((320 * $2))x$((240 * $2))+0+0" +repage -sample 320x240 "$small"
    matching=$(matching_pixels "$small" "$3")
    [ "$matching" -gt 3840 ] || e2e_fail "only $matching of 76800 picture pixels show the Backdrop"
}

# The Backdrop has no white pixel, so the white pixels of expected_picture's HUD picture are exactly the HUD's ink.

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

hud_shown() {
    seen=$( (expect_hud_shows "$1" "$2" "$3") 2>&1) && return 0
    seen=${seen#FAIL: }
    return 1
}

screen_hud_shown() {
    screenshot "$work/hud-shot.png"
    hud_shown "$work/hud-shot.png" 3 "$1"
}

backdrop_shown() {
    screenshot "$work/backdrop-shot.png"
    seen=$( (expect_backdrop_shows "$work/backdrop-shot.png" 3 "$1") 2>&1) && return 0
    seen=${seen#FAIL: }
    return 1
}

# show_background ID: from the start cell of world 0 the dungeon fills every view. "[" is held
# until the status lines say ViewRadius is 1 (it steps every 200 ms and a frame), and the right
# button until the view has turned to Yaw 84, Pitch 74 (cursor (97, 313) at zoom 3), where no
# face is drawn: the Backdrop shows whole. The window is at (0, 0) at zoom 3.
show_background() {
    [ -s "$work/hud-radius-1.ppm" ] || "$build/tests/expected_picture" hud "$work/hud-radius-1.ppm" 1
    [ -s "$work/backdrop-alone.ppm" ] || "$build/tests/expected_picture" backdrop "$work/backdrop-alone.ppm"
    focus_window "$1"
    held_keys=bracketleft
    xdotool keydown bracketleft 2>/dev/null
    wait_until "$e2e_start_seconds" "the status lines with ViewRadius 1 while \"[\" is held" \
        screen_hud_shown "$work/hud-radius-1.ppm"
    xdotool keyup bracketleft 2>/dev/null
    held_keys=""
    xdotool mousemove 97 313 mousedown 3 2>/dev/null
    wait_until "$e2e_start_seconds" "the Backdrop whole on screen while the right button turns the view" \
        backdrop_shown "$work/backdrop-alone.ppm"
    xdotool mouseup 3 2>/dev/null
}

# check_window_and_exits FOLDER COMMAND...: the program's 960 x 720 window at (0, 0) shows the
# Backdrop enlarged without filtering and the status lines; F1 reopens it at 320 x 240; Escape
# ends it with exit code 27, and in a second run a close request from the window system (what a
# window manager's close button sends) ends it with 0.
check_window_and_exits() {
    local folder=$1 id
    shift
    "$build/tests/expected_picture" backdrop "$work/backdrop.ppm"
    "$build/tests/expected_picture" hud "$work/hud.ppm" 1  # show_background narrows the view to 1

    start_program "$folder" "$@"
    id=$(wait_for_window ZUL "$e2e_start_seconds")
    expect_window_geometry "$id" 0 0 960 720
    show_background "$id"
    wait_for_backdrop "$work/zoom3.png" 3 60
    expect_backdrop_shows "$work/zoom3.png" 3 "$work/backdrop.ppm"
    expect_hud_shows "$work/zoom3.png" 3 "$work/hud.ppm"
    e2e_step "window 960x720 at (0, 0) shows the Backdrop and the status lines at zoom 3"

    focus_window "$id"
    press_key F1
    id=$(wait_for_window ZUL "$e2e_start_seconds" 320 240)
    expect_window_geometry "$id" 0 0 320 240
    wait_for_backdrop "$work/zoom1.png" 1 60
    expect_hud_shows "$work/zoom1.png" 1 "$work/hud.ppm"
    e2e_step "F1 reopened it at 320x240 at (0, 0), showing the Backdrop and the status lines"

    xdotool mousemove 100 50 2>/dev/null
    press_key m
    wait_for_geometry "$id" "100 50 320 240" "$e2e_start_seconds"
    e2e_step "M moved it to the cursor at (100, 50)"

    end_with_escape "$id"
    e2e_step "Escape ended it with exit code 27"

    start_program "$folder" "$@"
    id=$(wait_for_window ZUL "$e2e_start_seconds" 960 720)
    "$build/tests/send_close" "$id" || e2e_fail "could not ask the window to close"
    expect_exit_code 0 "the close request"
    e2e_step "a close request ended it with exit code 0"
}

# shown_picture FILE ZOOM: the 320*ZOOM x 240*ZOOM picture at (0, 0) of the screen into FILE (PPM).
shown_picture() {
    screenshot "$work/shown.png"
    convert "$work/shown.png" -crop "$((320 * $2))x$((240 * $2))+0+0" +repage "$1"
}

# picture_settled FILE ZOOM [HUD_PPM]: the picture on screen is the same frame twice in a row, a
# few frames apart, with the status lines of HUD_PPM in it (when given).
picture_settled() {
    local file=$1 zoom=$2 matching
    shown_picture "$work/settling.ppm" "$zoom"
    wait_frames 3
    shown_picture "$file" "$zoom"
    matching=$(matching_pixels "$file" "$work/settling.ppm")
    seen="$((320 * 240 * zoom * zoom - matching)) screen pixels changed in 3 frames"
    [ "$matching" = $((320 * 240 * zoom * zoom)) ] || return 1
    [ -z "${3:-}" ] || hud_shown "$file" "$zoom" "$3"
}

# wait_for_still_picture FILE ZOOM [HUD_PPM]: the 320*ZOOM x 240*ZOOM picture at (0, 0) of the
# screen, into FILE (PPM), once it is a settled frame: the same picture before and after the
# program has rendered some frames, with the status lines of HUD_PPM (an expected_picture HUD
# picture) drawn in it when given.
wait_for_still_picture() {
    wait_until "$e2e_start_seconds" "a settled picture on screen" picture_settled "$@"
}

# take_start_picture FILE FOLDER COMMAND...: the program started in FOLDER, its settled zoom-3
# start picture into FILE (PPM), then Escape, which ends it with 27.
take_start_picture() {
    local file=$1 folder=$2 id
    shift 2
    [ -s "$work/start-hud.ppm" ] || "$build/tests/expected_picture" hud "$work/start-hud.ppm" 12
    start_program "$folder" "$@"
    id=$(wait_for_window ZUL "$e2e_start_seconds" 960 720)
    wait_for_still_picture "$file" 3 "$work/start-hud.ppm"
    end_with_escape "$id"
}

picture_equals() {
    local matching
    shown_picture "$work/shown.ppm" 3
    matching=$(matching_pixels "$work/shown.ppm" "$1")
    seen="$matching of the 691200 screen pixels equal to it"
    [ "$matching" = 691200 ]
}

# expect_start_picture FOLDER REFERENCE COMMAND...: the program started in FOLDER shows the
# picture REFERENCE (it may take some frames to get there), and Escape ends it with 27.
expect_start_picture() {
    local folder=$1 reference=$2 id
    shift 2
    start_program "$folder" "$@"
    id=$(wait_for_window ZUL "$e2e_start_seconds" 960 720)
    wait_until "$e2e_start_seconds" "the build's own start picture on screen" picture_equals "$reference"
    end_with_escape "$id"
}

# copy_sources FOLDER: the sources as a fresh clone has them (the files git tracks, and new ones
# it would track), without build folders, into FOLDER.
copy_sources() {
    local root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    mkdir -p "$1"
    (cd "$root" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$1") ||
        e2e_fail "could not copy the sources into $1"
}

# save_world_zero ID MAP WHAT: Ctrl+S in the window ID (zoom 3) of a program showing the start
# dungeon; waits (up to e2e_transfer_seconds) until the save has put MAP in place, with no new
# file left beside it, and its message is gone; MAP must hold exactly the bytes of world 0
# (expected_picture map).
save_world_zero() {
    local id=$1 map=$2 what=$3
    [ -s "$work/world0.map" ] || "$build/tests/expected_picture" map "$work/world0.map" ||
        e2e_fail "expected_picture could not write world 0's map"
    focus_window "$id"
    press_ctrl s
    wait_until "$e2e_transfer_seconds" "$what: the save to put $map in place" map_in_place "$map"
    cmp -s "$map" "$work/world0.map" || e2e_fail "$what: $map ($(stat -c %s "$map") bytes) does not hold world 0's bytes"
    # The save's last step still shows its message; keys pressed before it ends would be lost.
    wait_for_transfer_end "$what" "$e2e_transfer_seconds"
}

# map_in_place MAP: a save has put MAP in place and left no new file beside it (what it saw in $seen).
map_in_place() {
    seen="$1 is $(stat -c '%s bytes' "$1" 2>/dev/null || echo missing) and $1.saving $([ -e "$1.saving" ] && echo is there || echo is gone)"
    [ -f "$1" ] && ! [ -e "$1.saving" ]
}

# wait_for_transfer_end WHAT SECONDS: waits until no map transfer's message is on screen (zoom 3):
# the program handles keys again.
wait_for_transfer_end() {
    wait_until "$2" "$1: the map transfer's message to go" message_gone 3
}
