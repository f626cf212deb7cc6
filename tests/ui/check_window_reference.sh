#!/bin/sh
# The window as it opens, drawn on a private Xvfb display at 96 dpi, against the reference picture
# of it: every control in its place, at its size, with its text. The first paint may come late
# on a busy machine, so the window is taken again until it matches or 30 seconds have passed.
# Usage: check_window_reference.sh PROGRAM REFERENCE.png
# With UPDATE_REFERENCE=1 it writes REFERENCE.png from the window instead (look at it first).
set -eu
here=$(dirname "$0")
scripts=$here/../../scripts
[ -n "${ON_PRIVATE_XVFB:-}" ] || exec "$scripts/on-xvfb.sh" "$0" "$@"
program=$1
reference=$2

. "$scripts/start_window.sh"
start_window "$program" check_window_reference
shot=$workdir/window.png
if [ -n "${UPDATE_REFERENCE:-}" ]; then
  sleep 2
  import -window "$window" "$reference"
  echo "wrote $reference"
  exit 0
fi

# A few pixels of anti-aliasing may differ; a control moved by one pixel changes hundreds.
allowed=20
deadline=$(($(date +%s) + 30))
while :; do
  import -window "$window" "$shot"
  differing=$(compare -metric AE -fuzz 10% "$reference" "$shot" "$workdir/difference.png" 2>&1 >/dev/null || true)
  case $differing in
    *[!0-9.e+]* | '') differing=unknown ;;  # "images differ in size" and the like
  esac
  if [ "$differing" != unknown ] && [ "${differing%.*}" -le "$allowed" ]; then
    echo "ok: the window matches $reference ($differing pixels differ, at most $allowed allowed)"
    exit 0
  fi
  [ "$(date +%s)" -lt "$deadline" ] || break
  sleep 0.5
done
kept=${TMPDIR:-/tmp}/roundbench-window-$$
mkdir -p "$kept"
cp "$shot" "$kept/window.png"
[ -f "$workdir/difference.png" ] && cp "$workdir/difference.png" "$kept/difference.png"
echo "FAIL: the window differs from $reference in $differing pixels (at most $allowed allowed):" \
  "$kept/window.png, $kept/difference.png"
exit 1
