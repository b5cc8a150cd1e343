#!/usr/bin/env bash
# scripts/run as a newcomer starts it, in a clean copy of the sources: it builds the Linux program
# alone (no Windows program, no browser program, no tests) and starts it, and it ends with 0
# when the program ends with Escape or a close request, and with the program's own exit code
# otherwise. Needs DISPLAY (Xvfb); ZUL_BUILD names the build folder of the test tools.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
e2e_require_tools git xdotool import convert

clone="$work/clone"
copy_sources "$clone"
[ ! -e "$clone/build" ] || e2e_fail "the copy of the sources holds a build folder"

# start_run: scripts/run in the copy, and the id of its window; the first run builds the program
# from scratch, which takes minutes on a busy two-core machine.
start_run() {
    start_program "$clone" scripts/run
    id=$(wait_for_window ZUL 1200 960 720)
}

echo "run_script: scripts/run from a clean copy of the sources on $DISPLAY"
start_run
wait_for_start_view "scripts/run" "$clone/build/run"
focus_window "$id"
press_key Escape
expect_exit_code 0 "Escape"
e2e_step "scripts/run built the program and started it; Escape ended the script with 0"

for made in build/win build/web build/emscripten build/tests build/bench; do
    [ ! -e "$clone/$made" ] || e2e_fail "scripts/run made $made"
done
[ -z "$(find "$clone" -name zul.exe -o -name 'zul.wasm' -o -name zul_tests)" ] ||
    e2e_fail "scripts/run made $(find "$clone" -name zul.exe -o -name 'zul.wasm' -o -name zul_tests | tr '\n' ' ')"
grep -q '^ZUL_TESTS:BOOL=OFF$' "$clone/build/CMakeCache.txt" || e2e_fail "scripts/run configured the tests in build/"
e2e_step "it made no zul.exe, no browser program and no tests"

start_run
"$build/tests/send_close" "$id" || e2e_fail "could not ask the window to close"
expect_exit_code 0 "the close request"
e2e_step "a close request ended the script with 0"

start_run
zul_pid=$(pgrep -P "$program_pid" -x zul) || e2e_fail "scripts/run has no zul of its own"
kill -KILL "$zul_pid"
expect_exit_code 137 "the program was killed"
e2e_step "the program killed (137): scripts/run ended with 137"
echo "run_script: passed"
