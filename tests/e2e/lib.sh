# Shared helpers of the end-to-end tests: windows, screenshots and pixels under Xvfb.
# Needs DISPLAY, xdotool and ImageMagick; ZUL_BUILD names the build folder (default build).

ZUL_BUILD=${ZUL_BUILD:-build}
E2E_TMP=${E2E_TMP:-$(mktemp -d)}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# wait_for_window NAME SECONDS: prints the id of the first window with exactly that name.
wait_for_window() {
  local name=$1 seconds=$2 id
  for _ in $(seq $((seconds * 10))); do
    id=$(xdotool search --name "^$name\$" 2>/dev/null | head -1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# window_geometry ID: prints "X Y WIDTH HEIGHT".
window_geometry() {
  xdotool getwindowgeometry --shell "$1" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}'
}

# wait_for_geometry ID "X Y W H" SECONDS
wait_for_geometry() {
  local id=$1 want=$2 seconds=$3
  for _ in $(seq $((seconds * 10))); do
    [ "$(window_geometry "$id" 2>/dev/null)" = "$want" ] && return 0
    sleep 0.1
  done
  return 1
}

# screenshot FILE: the whole screen.
screenshot() { import -window root "$1"; }

# frame_picture SHOT ZOOM OUT: the window's 320 x 240 picture, one screen pixel per frame pixel.
frame_picture() {
  local shot=$1 zoom=$2 out=$3
  convert "$shot" -crop "$((320 * zoom))x$((240 * zoom))+0+0" +repage -sample 320x240 "$out"
}

# pixel_at PICTURE X Y: prints "R,G,B" of the pixel, x from the left and y from the top.
pixel_at() {
  convert "$1" -format "%[fx:int(255*u.r+0.5)],%[fx:int(255*u.g+0.5)],%[fx:int(255*u.b+0.5)]" -crop "1x1+$2+$3" +repage info:
}

# matching_pixels A B: how many pixels of two equal-sized pictures are exactly equal.
matching_pixels() {
  local total differing
  total=$(convert "$1" -format "%[fx:w*h]" info:)
  differing=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
  echo $((total - ${differing%% *}))
}

# start_program DIR COMMAND...: runs it in DIR in the background; its exit code lands in
# $E2E_TMP/exit_code. Sets PROGRAM_PID.
start_program() {
  local dir=$1
  shift
  rm -f "$E2E_TMP/exit_code"
  (
    cd "$dir" || exit
    code=0
    "$@" >"$E2E_TMP/program.log" 2>&1 || code=$?
    echo "$code" >"$E2E_TMP/exit_code"
  ) &
  PROGRAM_PID=$!
}

# wait_for_exit SECONDS: prints the program's exit code; fails when it keeps running.
wait_for_exit() {
  for _ in $(seq $(($1 * 10))); do
    if [ -s "$E2E_TMP/exit_code" ]; then
      cat "$E2E_TMP/exit_code"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# stop_program: ends whatever start_program started and is still running.
stop_program() {
  [ -n "${PROGRAM_PID:-}" ] && pkill -P "$PROGRAM_PID" 2>/dev/null
  PROGRAM_PID=""
}

# press KEY: a real key press long enough for a program that polls the live key state.
press() {
  xdotool keydown "$1"
  sleep 0.15
  xdotool keyup "$1"
}
