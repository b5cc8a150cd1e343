#!/usr/bin/env bash
# The browser program in headless Chromium, against the Linux program: the Linux program's start
# picture is taken here, then tests/web/web_program_test.mjs drives the page through the DevTools
# protocol. Needs DISPLAY (Xvfb) for the Linux program; ZUL_BUILD names the build folder (default
# build), whose web/ folder scripts/build --web makes.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
e2e_require_tools xdotool import convert compare identify od node chromium
web="$build/web"
[ -f "$web/zul.html" ] || e2e_fail "$web/zul.html is missing; scripts/build --web makes it"

# linux_start_picture OUT.ppm: the Linux program's 960 x 720 start picture, once two screenshots
# half a second apart agree.
linux_start_picture() {
    local id previous="" current deadline=$((SECONDS + 30))
    start_program "$build/run" ./zul
    id=$(wait_for_window ZUL 60 960 720)
    while :; do
        screenshot "$work/linux.png"
        convert "$work/linux.png" -crop 960x720+0+0 +repage "$work/linux.ppm"
        current=$(md5sum <"$work/linux.ppm")
        [ "$current" = "$previous" ] && break
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the Linux program's start picture did not settle"
        previous=$current
        sleep 0.5
    done
    cp "$work/linux.ppm" "$1"
    end_with_escape "$id"
}

echo "web_program: zul.html in headless Chromium, beside zul on $DISPLAY"
linux_start_picture "$work/linux_start.ppm"
"$build/tests/expected_picture" hud "$work/hud.ppm" 12
e2e_step "took the Linux program's start picture"
ZUL_WEB_FAILED="$work" node "$(dirname "$0")/../web/web_program_test.mjs" "$web" "$work/linux_start.ppm" "$work/hud.ppm" ||
    e2e_fail "the browser program failed its checks"
echo "web_program: passed"
