#!/usr/bin/env bash
# The browser program as an app that installs and plays offline: tests/web/offline_test.mjs checks
# its manifest and icons, and its service worker with the server unreachable and after a rebuild,
# in headless Chromium and Firefox. Needs DISPLAY (Xvfb), where Firefox has WebGL; ZUL_BUILD names
# the build folder (default build), whose web/ folder scripts/build --web makes.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
web_tests_init
web="$build/web"
[ -f "$web/zul-sw.js" ] || e2e_fail "$web/zul-sw.js is missing; scripts/build --web makes it"

for browser in $(web_browsers); do
    echo "web_offline: the served folder in headless $browser"
    started=$SECONDS
    ZUL_BROWSER=$browser node "$web_tests/offline_test.mjs" "$web" || e2e_fail "the browser program failed its offline checks in $browser"
    e2e_step "$browser took $((SECONDS - started)) s"
done
echo "web_offline: passed"
