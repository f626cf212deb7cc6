#!/bin/sh
# --version and --help are answered before any window or display is needed: without a display
# they print on stdout and exit 0, and exit 2 with a message when stdout cannot take the text.
set -u
program=$1
version=$2
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
status=0
fail() { echo "FAIL: $*"; status=1; }
# run ARGUMENTS...: the program without any display; stdout in $runtime/out, stderr in $runtime/err.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" \
    timeout 20 "$program" "$@" >"$runtime/out" 2>"$runtime/err"
}

for arguments in "--version" "-platform offscreen --version"; do
  # shellcheck disable=SC2086
  run $arguments; code=$?
  [ $code -eq 0 ] || fail "'$arguments' exits $code: $(cat "$runtime/err")"
  [ "$(cat "$runtime/out")" = "roundbench $version" ] || fail "'$arguments' prints '$(cat "$runtime/out")'"
  [ -s "$runtime/err" ] && fail "'$arguments' writes to stderr: $(cat "$runtime/err")"
done
for arguments in "--help" "-h"; do
  run $arguments; code=$?
  [ $code -eq 0 ] || fail "'$arguments' exits $code"
  for word in "Usage: roundbench" "--version" "--help" "Exit status:"; do
    grep -qe "$word" "$runtime/out" || fail "'$arguments' does not say '$word'"
  done
done
for arguments in "--version" "--help"; do
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" \
    timeout 20 "$program" $arguments >/dev/full 2>"$runtime/err"
  code=$?
  [ $code -eq 2 ] || fail "'$arguments' into a full stdout exits $code"
  grep -q "^roundbench: cannot write the output to stdout$" "$runtime/err" || fail "'$arguments' into a full stdout says '$(cat "$runtime/err")'"
done
[ $status -eq 0 ] && echo "ok: --version prints 'roundbench $version', --help the usage, without a display"
exit $status
