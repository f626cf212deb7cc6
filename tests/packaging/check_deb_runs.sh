#!/usr/bin/env bash
# The package unpacked into a scratch root (dpkg -x) runs: roundbench-cli validates the seven
# candidates, both programs print the version, their libraries all resolve (the print module's
# too, where the window program looks for it, while the program itself links no printing), and
# the man page opens from there.
set -euo pipefail
out=${1:?usage: check_deb_runs.sh OUT_DIR}
deb=$(ls "$out"/*.deb)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
bin=$root/usr/bin

status=0
fail() { echo "FAIL: $*"; status=1; }
for program in roundbench roundbench-cli; do
  missing=$(ldd "$bin/$program" | grep 'not found' || true)
  [ -z "$missing" ] || fail "$program lacks libraries: $missing"
  "$bin/$program" --version | grep -qx "$program [0-9.]*" || fail "$program --version"
done
module=$root/usr/lib/roundbench/roundbench-print.so
[ -f "$module" ] || fail "no print module at $module"
# Read whole before matching: under pipefail, grep -q ending the pipe early fails ldd with SIGPIPE.
module_libraries=$(ldd "$module")
missing=$(grep 'not found' <<<"$module_libraries" || true)
[ -z "$missing" ] || fail "the print module lacks libraries: $missing"
grep -q 'libcups\.so' <<<"$module_libraries" || fail "the print module does not link libcups"
linked=$(readelf -d "$bin/roundbench" | grep NEEDED | grep -E 'libcups|PrintSupport' || true)
[ -z "$linked" ] || fail "roundbench links printing at start-up: $linked"
set +e
lines=$(cd "$root" && "$bin/roundbench-cli" validate 2>"$root/stderr")
validate_status=$?
set -e
[ $validate_status -eq 0 ] || fail "roundbench-cli validate exits $validate_status: $(cat "$root/stderr")"
[ "$(grep -c $'^Round[A-Za-z0-9]*\tPassed$' <<<"$lines")" -eq 7 ] || fail "validate did not pass seven candidates:
$lines"
page=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/roundbench-cli.1.gz")
grep -q '^EXIT STATUS' <<<"$page" ||
  fail "the unpacked man page does not open"
[ $status -eq 0 ] && { echo "$lines"; echo "ok: the unpacked package runs from $root"; }
exit $status
