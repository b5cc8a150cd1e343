#!/usr/bin/env bash
# The browser program on a phone: tests/web/web_touch_test.mjs drives the page in headless
# Chromium and Firefox with touch emulation, against expected_picture's status lines and progress
# message. Needs DISPLAY (Xvfb), where Firefox has WebGL; ZUL_BUILD names the build folder
# (default build), whose web/ folder scripts/build --web makes.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
web_tests_init
web="$build/web"
[ -f "$web/zul.html" ] || e2e_fail "$web/zul.html is missing; scripts/build --web makes it"

"$build/tests/expected_picture" hud "$work/hud_12.ppm" 12
"$build/tests/expected_picture" hud "$work/hud_13.ppm" 13
"$build/tests/expected_picture" hud "$work/hud_13_world_1.ppm" 13 1
"$build/tests/expected_picture" message "$work/saving.ppm" "Saving dungeon maps"
for browser in $(web_browsers); do
    echo "web_touch: zul.html in headless $browser as on a phone"
    started=$SECONDS
    ZUL_BROWSER=$browser node "$web_tests/web_touch_test.mjs" "$web" "$work" ||
        e2e_fail "the browser program failed its touch checks in $browser"
    e2e_step "$browser took $((SECONDS - started)) s"
done
echo "web_touch: passed"
