#!/usr/bin/env bash
# lintian reports no error on the package; its warnings and notes are printed for the log.
set -uo pipefail
out=${1:?usage: check_lintian.sh OUT_DIR}
deb=$(ls "$out"/*.deb)
report=$(lintian --tag-display-limit 0 --info "$deb" 2>&1)
status=$?
report=$(grep -v '^running with root privileges' <<<"$report")
echo "${report:-lintian: nothing to report}"
if grep -q '^E:' <<<"$report"; then
  echo "FAIL: lintian reports errors on $deb"
  exit 1
fi
# lintian exits 1 for errors, which are handled above, and otherwise when it could not run.
[ $status -eq 0 ] || { echo "FAIL: lintian exits $status"; exit 1; }
echo "ok: no lintian errors"
