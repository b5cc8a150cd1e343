#!/usr/bin/env bash
# The browser program in headless Chromium and Firefox, against the Linux program: the Linux
# program's start picture is taken here, then tests/web/web_program_test.mjs drives the page in
# each browser. Needs DISPLAY (Xvfb) for the Linux program and for Firefox's WebGL; ZUL_BUILD names
# the build folder (default build), whose web/ folder scripts/build --web makes.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
e2e_require_tools xdotool import convert compare identify od
web_tests_init
web="$build/web"
[ -f "$web/zul.html" ] || e2e_fail "$web/zul.html is missing; scripts/build --web makes it"

echo "web_program: zul.html in headless browsers, beside zul on $DISPLAY"
"$build/tests/expected_picture" hud "$work/hud.ppm" 12
start_program "$build/run" ./zul
id=$(wait_for_window ZUL "$e2e_start_seconds" 960 720)
wait_for_still_picture "$work/linux_start.ppm" 3 "$work/hud.ppm"
end_with_escape "$id"
e2e_step "took the Linux program's start picture"
for browser in $(web_browsers); do
    echo "  in $browser:"
    started=$SECONDS
    ZUL_BROWSER=$browser ZUL_WEB_FAILED="$work" node "$web_tests/web_program_test.mjs" "$web" "$work/linux_start.ppm" "$work/hud.ppm" ||
        e2e_fail "the browser program failed its checks in $browser"
    e2e_step "$browser took $((SECONDS - started)) s"
done
echo "web_program: passed"
