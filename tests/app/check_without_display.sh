#!/bin/sh
# Without any display the workbench ends at once with one line on stderr saying why, not with
# Qt's abort and its core dump.
set -u
program=$1
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" \
  timeout 20 "$program" 2>"$runtime/stderr")
status=$?
err=$(cat "$runtime/stderr")
fail() { echo "FAIL: $1"; echo "status $status; stdout: '$out'; stderr:"; echo "$err"; exit 1; }

[ "$status" -eq 1 ] || fail "exit status is not 1"
[ -z "$out" ] || fail "something went to stdout"
[ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fail "stderr is not exactly one line"
case $err in
  "roundbench: cannot open the window: no usable display"*) ;;
  *) fail "the line does not say that there is no display" ;;
esac
echo "ok: $err"
