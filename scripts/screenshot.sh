#!/bin/sh
# Starts the workbench on a private Xvfb display at 96 dpi and saves a picture of its window.
# Usage: scripts/screenshot.sh PROGRAM OUTPUT.png
set -eu
program=$1
output=$2

workdir=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$workdir"
}
trap cleanup EXIT INT TERM

# Xvfb picks a free display number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 3>"$workdir/display" 2>"$workdir/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$workdir/display" ] && break; sleep 0.1; done
[ -s "$workdir/display" ] || { echo "screenshot: Xvfb did not start" >&2; cat "$workdir/xvfb.log" >&2; exit 1; }
DISPLAY=:$(cat "$workdir/display")
export DISPLAY
mkdir -m 700 "$workdir/runtime"
export XDG_RUNTIME_DIR="$workdir/runtime"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

"$program" &
app_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name "Round Benchmark" | head -n 1)
[ -n "$window" ] || { echo "screenshot: the window did not appear" >&2; exit 1; }
sleep 1  # let the first paint finish
mkdir -p "$(dirname "$output")"
import -window "$window" "$output"
echo "screenshot: $output"
