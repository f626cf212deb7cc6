#!/usr/bin/env bash
# What dpkg-deb shows of the two packages: their names, the version the programs print, section,
# maintainer and description; the libraries dpkg-shlibdeps found (for roundbench Qt, CUPS and
# the C and C++ run-time; for roundbench-cli the run-time and no Qt or CUPS package at all);
# and exactly each package's files of installed_files.txt, owned by root.
set -euo pipefail
out=${1:?usage: check_deb.sh OUT_DIR ROUNDBENCH-CLI}
cli=${2:?usage: check_deb.sh OUT_DIR ROUNDBENCH-CLI}
here=$(dirname "$0")
. "$here/file_list.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
version=$("$cli" --version | sed 's/^roundbench-cli //')

status=0
fail() { echo "FAIL: $*"; status=1; }
# check_package PACKAGE LIBRARY...: the fields, Depends naming each LIBRARY, and the files.
check_package() {
  local package=$1 deb
  shift
  deb=$(deb_of "$out" "$package") || { status=1; return; }
  field() { dpkg-deb --field "$deb" "$1"; }
  [ "$(field Package)" = "$package" ] || fail "Package is '$(field Package)', not $package"
  [ "$(field Version)" = "$version" ] || fail "$package: Version is '$(field Version)', the programs print $version"
  [ "$(field Architecture)" = amd64 ] || fail "$package: Architecture is '$(field Architecture)'"
  [ "$(field Section)" = devel ] || fail "$package: Section is '$(field Section)'"
  [ -n "$(field Maintainer)" ] || fail "$package: no Maintainer"
  [ "$(field Description | wc -l)" -gt 3 ] || fail "$package: no long description: $(field Description)"
  depends=$(field Depends)
  depended=$(sed -e 's/, /\n/g' <<<"$depends" | sed 's/ .*//')
  for library in "$@"; do
    grep -Fxq "$library" <<<"$depended" || fail "$package: Depends lacks $library: $depends"
  done
  dpkg-deb --contents "$deb" >"$scratch/contents"
  awk '$1 !~ /^d/ {sub(/^\.\//, "", $6); print $6}' "$scratch/contents" | sort >"$scratch/actual"
  expected_files "$here/installed_files.txt" "$package" >"$scratch/expected"
  compare_file_lists "$scratch/expected" "$scratch/actual" "the package $package" || status=1
  awk '$2 != "root/root" {print}' "$scratch/contents" | grep . && fail "$package: files not owned by root/root"
  dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
}

check_package roundbench libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libcups2
check_package roundbench-cli libc6 libstdc++6
# A CI machine that wants the command line alone must not pull in a desktop stack.
cli_depends=$(dpkg-deb --field "$(deb_of "$out" roundbench-cli)" Depends Recommends)
desktop=$(grep -ioE '[a-z0-9.+-]*(qt|cups|x11|xcb|fontconfig|gl)[a-z0-9.+-]*' <<<"$cli_depends" || true)
[ -z "$desktop" ] || fail "roundbench-cli depends on a desktop package: $desktop (Depends: $cli_depends)"
[ $status -eq 0 ] && echo "ok: roundbench and roundbench-cli"
exit $status
