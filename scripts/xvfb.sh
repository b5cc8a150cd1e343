# Sourced by the scripts that need an X server. start_xvfb starts a private Xvfb (Mesa's software
# GL serves every window on it), waits until it answers and exports DISPLAY; Xvfb picks a free
# display number itself, so several runs on one machine never share a server. It never resets:
# by default an X server resets whenever its last client leaves, and a program connecting during
# that reset (between two tests, longer on a busy machine) is refused. stop_xvfb ends it. The
# waits have a minute: a busy machine can take that long to start a server.
start_xvfb() {
  local deadline
  xvfb_display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>"$xvfb_display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  deadline=$((SECONDS + 60))
  while ! [ -s "$xvfb_display_file" ] && kill -0 "$xvfb_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
  [ -s "$xvfb_display_file" ] || { echo "Xvfb did not name its display within 60 s" >&2; return 1; }
  export DISPLAY=":$(head -n 1 "$xvfb_display_file")"
  while [ "$SECONDS" -lt "$deadline" ]; do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "Xvfb did not answer on $DISPLAY within 60 s" >&2
  return 1
}

stop_xvfb() {
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
  rm -f "${xvfb_display_file:-}"
}
