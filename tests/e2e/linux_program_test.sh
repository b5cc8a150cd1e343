#!/usr/bin/env bash
# The Linux program in a real window: it opens at (0, 0) showing the Backdrop, F1 reopens it at
# 320 x 240, Escape ends it with 27 and closing the window with 0.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
trap stop_program EXIT
run_dir="$ZUL_BUILD/run"

"$ZUL_BUILD/tests/expected_backdrop" "$E2E_TMP/backdrop.ppm"

start_program "$run_dir" ./zul
id=$(wait_for_window ZUL 20) || fail "no ZUL window appeared"
wait_for_geometry "$id" "0 0 960 720" 10 || fail "window at $(window_geometry "$id"), not 0 0 960 720"
sleep 1
screenshot "$E2E_TMP/start.png"
frame_picture "$E2E_TMP/start.png" 3 "$E2E_TMP/start.ppm"
# Wherever the scene leaves the background, the Backdrop shows exactly: random green noise
# matches by chance in well under 1 % of the pixels.
matching=$(matching_pixels "$E2E_TMP/start.ppm" "$E2E_TMP/backdrop.ppm")
[ "$matching" -gt 3840 ] || fail "only $matching of 76800 pixels show the Backdrop"
# The frame's edges and the blue band at the top, where no text is drawn.
for probe in "0 120 0,255,0" "319 120 0,255,0" "160 239 0,255,0" "310 5 0,0,255" "310 12 0,255,0"; do
  set -- $probe
  got=$(pixel_at "$E2E_TMP/start.ppm" "$1" "$2")
  [ "$got" = "$3" ] || fail "pixel ($1, $2) is $got, not $3"
done
# Each frame pixel is a 3 x 3 block on screen, without filtering.
block=$(convert "$E2E_TMP/start.png" -crop 3x3+930+300 +repage -unique-colors -format "%w" info:)
[ "$block" = 1 ] || fail "a 3 x 3 block of the zoomed picture holds $block colours"

press F1
wait_for_geometry "$(wait_for_window ZUL 10)" "0 0 320 240" 10 || fail "F1 did not reopen the window at 320 x 240"

press Escape
code=$(wait_for_exit 10) || fail "Escape did not end the program"
[ "$code" = 27 ] || fail "Escape ended the program with $code, not 27"

start_program "$run_dir" ./zul
id=$(wait_for_window ZUL 20) || fail "no ZUL window appeared the second time"
sleep 0.5
"$ZUL_BUILD/tests/send_close" "$id"
code=$(wait_for_exit 10) || fail "closing the window did not end the program"
[ "$code" = 0 ] || fail "closing the window ended the program with $code, not 0"
echo "linux program: ok"
