#!/usr/bin/env bash
# lintian reports no error on the package; its warnings and notes are printed for the log.
set -uo pipefail
out=${1:?usage: check_lintian.sh OUT_DIR}
deb=$(ls "$out"/*.deb)
report=$(lintian --tag-display-limit 0 --info "$deb" 2>&1 | grep -v '^running with root privileges')
echo "${report:-lintian: nothing to report}"
if grep -q '^E:' <<<"$report"; then
  echo "FAIL: lintian reports errors on $deb"
  exit 1
fi
echo "ok: no lintian errors"
