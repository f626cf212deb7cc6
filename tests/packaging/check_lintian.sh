#!/usr/bin/env bash
# lintian reports neither an error nor a warning on either package; anything else it says (notes,
# information) is printed for the log.
set -uo pipefail
out=${1:?usage: check_lintian.sh OUT_DIR}
debs=("$out"/*.deb)
report=$(lintian --tag-display-limit 0 --info "${debs[@]}" 2>&1)
status=$?
report=$(grep -v '^running with root privileges' <<<"$report")
echo "${report:-lintian: nothing to report}"
if grep -qE '^(E|W):' <<<"$report"; then
  echo "FAIL: lintian reports errors or warnings on ${debs[*]}"
  exit 1
fi
# lintian exits 1 for errors, which are handled above, and otherwise when it could not run.
[ $status -eq 0 ] || { echo "FAIL: lintian exits $status"; exit 1; }
echo "ok: no lintian errors or warnings on ${debs[*]}"
