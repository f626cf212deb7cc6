#!/usr/bin/env bash
# `cmake --install` with prefix /usr into a temporary DESTDIR installs exactly the files of
# installed_files.txt; the programs run from there, the icons are PNGs of their folder's size,
# the manual pages are gzip data and the desktop entry names an installed program and icon.
set -euo pipefail
build=${1:?usage: check_install.sh BUILD_DIR}
here=$(dirname "$0")
. "$here/file_list.sh"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

DESTDIR=$root/dest cmake --install "$build" --prefix /usr >"$root/install.log"
dest=$root/dest
expected_files "$here/installed_files.txt" >"$root/expected"
(cd "$dest" && find . -type f -printf '%P\n' | sort) >"$root/actual"
compare_file_lists "$root/expected" "$root/actual" "the DESTDIR install"

status=0
fail() { echo "FAIL: $*"; status=1; }
for program in roundbench roundbench-cli roundbench-unit; do
  [ -x "$dest/usr/bin/$program" ] || fail "usr/bin/$program is not executable"
  version=$("$dest/usr/bin/$program" --version) || fail "$program --version exits $?"
  [[ $version =~ ^$program\ [0-9]+(\.[0-9]+)+$ ]] || fail "$program --version prints '$version'"
done
for png in "$dest"/usr/share/icons/hicolor/*x*/apps/roundbench.png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  file -b "$png" | grep -q "^PNG image data, ${size/x/ x }," || fail "$png is not a $size PNG: $(file -b "$png")"
done
for page in "$dest"/usr/share/man/man1/*.gz; do
  file -b "$page" | grep -q '^gzip compressed data' || fail "$page is not gzip data"
done
entry=$dest/usr/share/applications/roundbench.desktop
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -x "$dest/usr/bin/$exec_program" ] || fail "Exec=$exec_program is not an installed program"
[ -f "$dest/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon=$icon has no icon in hicolor"
[ $status -eq 0 ] && echo "ok: $(wc -l <"$root/actual") files installed under $dest/usr"
exit $status
