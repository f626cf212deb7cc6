# Sourced by the scripts that look at the workbench's window, once they run on a display of their
# own (scripts/on-xvfb.sh). start_window PROGRAM WHO starts PROGRAM and sets $window to the X id
# of its window; $workdir is a temporary folder for the caller, removed with the program on exit.
# When the window does not come up it says so, prefixed with WHO, and exits 1.
workdir=$(mktemp -d)
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  rm -rf "$workdir"
}
trap cleanup EXIT INT TERM

start_window() {
  "$1" >"$workdir/program.log" 2>&1 &
  app_pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "Round Benchmark" | head -n 1)
  [ -n "$window" ] || { echo "$2: the window did not appear" >&2; cat "$workdir/program.log" >&2; exit 1; }
}
