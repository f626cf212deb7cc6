#!/bin/bash
# The C++ sources are as clang-format leaves them (.clang-format at the top of the tree): prints
# each file it would change with the start of the change; fails on any.
set -u
top=${1:?usage: check_format.sh SOURCE_DIR}
cd "$top" || exit 1
if ! command -v clang-format >/dev/null; then
  echo "clang-format is missing (Debian package clang-format)"
  exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h' ':!:examples/*')
else
  mapfile -t files < <(find src tests bench -name '*.cpp' -o -name '*.h')
fi
change=$(mktemp)
trap 'rm -f "$change"' EXIT
status=0
# One clang-format over every file finds those it would change (one process, not one per file);
# each of them is then shown with the start of its change.
findings=$(clang-format --style=file --dry-run --Werror "${files[@]}" 2>&1)
found=$?
mapfile -t changed < <(sed -nE 's/^(.+):[0-9]+:[0-9]+: error: code should be clang-formatted.*/\1/p' <<<"$findings" |
  sort -u)
if [ "$found" != 0 ] && [ ${#changed[@]} = 0 ]; then
  echo "clang-format failed:"
  echo "$findings"
  status=1
fi
for file in "${changed[@]}"; do
  clang-format --style=file "$file" | diff -u "$file" - >"$change"
  echo "$file is not laid out as .clang-format says (clang-format -i $file):"
  head -20 "$change"
  status=1
done
exit $status
