# Sourced by the scripts that look at the workbench's window. start_window PROGRAM WHO starts a
# private Xvfb display at 96 dpi, then PROGRAM on it, and sets $window to the X id of its window
# and DISPLAY to the display. $workdir is a temporary folder for the caller, removed with both
# processes on exit. When either does not come up it says so, prefixed with WHO, and exits 1.
workdir=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$workdir"
}
trap cleanup EXIT INT TERM

start_window() {
  # Xvfb picks a free display number and writes it to fd 3.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 3>"$workdir/display" 2>"$workdir/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -s "$workdir/display" ] && break; sleep 0.1; done
  [ -s "$workdir/display" ] || { echo "$2: Xvfb did not start" >&2; cat "$workdir/xvfb.log" >&2; exit 1; }
  DISPLAY=:$(cat "$workdir/display")
  export DISPLAY
  mkdir -m 700 "$workdir/runtime"
  export XDG_RUNTIME_DIR="$workdir/runtime"
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY

  "$1" >"$workdir/program.log" 2>&1 &
  app_pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "Round Benchmark" | head -n 1)
  [ -n "$window" ] || { echo "$2: the window did not appear" >&2; cat "$workdir/program.log" >&2; exit 1; }
}
