# Sourced by the packaging checks. compare_file_lists EXPECTED ACTUAL WHAT: both are sorted lists
# of paths, one a line; prints what is missing from and what is extra in WHAT, fails on either.
expected_files() {
  sed -e '/^#/d' -e '/^$/d' "$1" | sort
}

compare_file_lists() {
  local missing extra
  missing=$(comm -23 "$1" "$2")
  extra=$(comm -13 "$1" "$2")
  [ -z "$missing" ] && [ -z "$extra" ] && return 0
  [ -n "$missing" ] && printf 'FAIL: missing from %s:\n%s\n' "$3" "$missing"
  [ -n "$extra" ] && printf 'FAIL: not expected in %s:\n%s\n' "$3" "$extra"
  return 1
}
