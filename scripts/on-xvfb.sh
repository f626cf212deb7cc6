#!/bin/sh
# Runs a command on a private Xvfb display (96 dpi, 1024 x 768) with Qt's X11 platform.
# Usage: scripts/on-xvfb.sh COMMAND [ARGUMENT...]; COMMAND sees ON_PRIVATE_XVFB=1.
set -eu
workdir=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$workdir"
}
trap cleanup EXIT INT TERM

# Xvfb picks a free display number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 3>"$workdir/display" 2>"$workdir/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$workdir/display" ] && break; sleep 0.1; done
[ -s "$workdir/display" ] || { echo "on-xvfb: Xvfb did not start" >&2; cat "$workdir/xvfb.log" >&2; exit 1; }
DISPLAY=:$(cat "$workdir/display")
mkdir -m 700 "$workdir/runtime"
export DISPLAY XDG_RUNTIME_DIR="$workdir/runtime" QT_QPA_PLATFORM=xcb ON_PRIVATE_XVFB=1
unset WAYLAND_DISPLAY
"$@"
