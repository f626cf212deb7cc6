# Sourced by the packaging checks.
# expected_files LIST [PACKAGE]: the paths of LIST (installed_files.txt: "PACKAGE PATH" a line),
# of PACKAGE's files only when one is named, sorted.
expected_files() {
  sed -e '/^#/d' -e '/^$/d' "$1" | awk -v package="${2:-}" 'package == "" || $1 == package {print $2}' | sort
}

# compare_file_lists EXPECTED ACTUAL WHAT: both are sorted lists of paths, one a line; prints what
# is missing from and what is extra in WHAT, fails on either.
compare_file_lists() {
  local missing extra
  missing=$(comm -23 "$1" "$2")
  extra=$(comm -13 "$1" "$2")
  [ -z "$missing" ] && [ -z "$extra" ] && return 0
  [ -n "$missing" ] && printf 'FAIL: missing from %s:\n%s\n' "$3" "$missing"
  [ -n "$extra" ] && printf 'FAIL: not expected in %s:\n%s\n' "$3" "$extra"
  return 1
}

# deb_of OUT_DIR PACKAGE: the one .deb of PACKAGE in OUT_DIR (PACKAGE_VERSION_ARCH.deb).
deb_of() {
  local found=("$1/$2"_*.deb)
  [ ${#found[@]} -eq 1 ] && [ -f "${found[0]}" ] || { echo "FAIL: no single package $2 in $1" >&2; return 1; }
  echo "${found[0]}"
}
