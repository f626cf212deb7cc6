#!/bin/sh
# Starts the workbench on a private Xvfb display at 96 dpi and saves a picture of its window.
# Usage: scripts/screenshot.sh PROGRAM OUTPUT.png
set -eu
program=$1
output=$2

. "$(dirname "$0")/private_display.sh"
start_window "$program" screenshot
sleep 1  # let the first paint finish
mkdir -p "$(dirname "$output")"
import -window "$window" "$output"
echo "screenshot: $output"
