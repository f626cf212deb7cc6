#!/bin/sh
# On a display (Qt's offscreen one) the workbench opens its window and runs its event loop until
# it is ended: still alive after a few seconds, and silent.
set -u
program=$1
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"

QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" timeout 3 "$program" >"$runtime/out" 2>&1
status=$?
[ "$status" -eq 124 ] || { echo "FAIL: ended by itself with status $status:"; cat "$runtime/out"; exit 1; }
echo "ok: still running after 3 s"
