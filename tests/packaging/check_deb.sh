#!/usr/bin/env bash
# What dpkg-deb shows of the package: its name, the version both programs print, section,
# maintainer and description, the libraries dpkg-shlibdeps found (Qt, CUPS, the C and C++
# run-time), and exactly the files of installed_files.txt, owned by root.
set -euo pipefail
out=${1:?usage: check_deb.sh OUT_DIR ROUNDBENCH-CLI}
cli=${2:?usage: check_deb.sh OUT_DIR ROUNDBENCH-CLI}
here=$(dirname "$0")
. "$here/file_list.sh"
deb=$(ls "$out"/*.deb)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
fail() { echo "FAIL: $*"; status=1; }
field() { dpkg-deb --field "$deb" "$1"; }
version=$("$cli" --version | sed 's/^roundbench-cli //')
[ "$(field Package)" = roundbench ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the programs print $version"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = devel ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ "$(field Description | wc -l)" -gt 3 ] || fail "no long description: $(field Description)"
depends=$(field Depends)
depended=$(sed -e 's/, /\n/g' <<<"$depends" | sed 's/ .*//')
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libcups2; do
  grep -Fxq "$library" <<<"$depended" || fail "Depends lacks $library: $depends"
done

dpkg-deb --contents "$deb" >"$scratch/contents"
awk '$1 !~ /^d/ {sub(/^\.\//, "", $6); print $6}' "$scratch/contents" | sort >"$scratch/actual"
expected_files "$here/installed_files.txt" >"$scratch/expected"
compare_file_lists "$scratch/expected" "$scratch/actual" "the package" || status=1
awk '$2 != "root/root" {print}' "$scratch/contents" | grep . && fail "files not owned by root/root"
[ $status -eq 0 ] && { dpkg-deb --info "$deb" | sed -n '/Package:/,$p'; echo "ok: $deb"; }
exit $status
