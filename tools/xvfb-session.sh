# Shared by the screenshot scripts (source it): a private X server and
# Kelvanto's main window on it, clicked at client coordinates.
#   start_xvfb DISPLAY_NUMBER        starts Xvfb (800 x 600) and exports DISPLAY
#   start_main_window BIN [ARGS...]  starts Kelvanto, answers the first-run
#                                    box and waits for the main window
#   click X Y [BUTTON]               clicks at client coordinates of the main window
# The caller's EXIT trap should run stop_session.
xvfb_pid=""
app_pid=""

start_xvfb() {
  local display=":$1"
  Xvfb "$display" -screen 0 800x600x24 -nolisten tcp &
  xvfb_pid=$!
  sleep 1
  # A display already taken by someone else is not ours to draw on.
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb could not start on $display" >&2; return 1; }
  export DISPLAY="$display"
}

start_main_window() {
  "$@" &
  app_pid=$!
  # A first run without a configuration file greets the user with a message
  # box before the main window shows: Enter closes it.
  local main=""
  for _ in $(seq 1 60); do
    sleep 0.5
    main="$(xdotool search --onlyvisible --name '^Kelvanto 7' 2>/dev/null | head -n 1 || true)"
    [ -n "$main" ] && break
    if xdotool search --onlyvisible --name '^Kelvanto$' >/dev/null 2>&1; then
      xdotool key Return 2>/dev/null || true
    fi
  done
  [ -n "$main" ] || { echo "the main window did not appear" >&2; return 1; }
  sleep 1
  # Without a window manager the window has no frame: the menu bar lies at
  # its top and the client area (520 pixels high) below it.
  eval "$(xdotool getwindowgeometry --shell "$main")"
  main_x=$X
  main_y=$((Y + HEIGHT - 520))
}

click() {
  xdotool mousemove $((main_x + $1)) $((main_y + $2)) click "${3:-1}"
  sleep 0.7
}

stop_session() {
  kill $app_pid $xvfb_pid 2>/dev/null || true
}
