#!/usr/bin/env bash
# desktop-file-validate accepts the menu entry without a word of complaint (errors, warnings or
# hints), and the entry has the keys a menu shows, with Development among its categories.
set -euo pipefail
entry=${1:?usage: check_desktop_entry.sh ENTRY}
complaints=$(desktop-file-validate "$entry" 2>&1) || { echo "FAIL: desktop-file-validate rejects $entry:"; echo "$complaints"; exit 1; }
[ -z "$complaints" ] || { echo "FAIL: desktop-file-validate complains about $entry:"; echo "$complaints"; exit 1; }
status=0
for key in Type Name GenericName Comment Exec Icon Categories; do
  grep -q "^$key=." "$entry" || { echo "FAIL: no $key in $entry"; status=1; }
done
grep -q '^Categories=\(.*;\)\?Development;' "$entry" || { echo "FAIL: Development is not among the Categories"; status=1; }
[ $status -eq 0 ] && echo "ok: $entry"
exit $status
