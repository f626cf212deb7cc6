#!/bin/sh
# Starts the workbench on a private Xvfb display at 96 dpi and saves a picture of its window.
# Usage: scripts/screenshot.sh PROGRAM OUTPUT.png
set -eu
exec "$(dirname "$0")/on-xvfb.sh" sh -c '
  set -eu
  "$1" &
  app_pid=$!
  trap "kill $app_pid 2>/dev/null || true" EXIT INT TERM
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "Round Benchmark" | head -n 1)
  [ -n "$window" ] || { echo "screenshot: the window did not appear" >&2; exit 1; }
  sleep 1  # let the first paint finish
  mkdir -p "$(dirname "$2")"
  import -window "$window" "$2"
  echo "screenshot: $2"' screenshot "$1" "$2"
