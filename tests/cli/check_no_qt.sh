#!/usr/bin/env bash
# roundbench-cli must run where there is no display: it may not need any Qt library, directly
# or through the libraries it needs.
set -euo pipefail
binary=${1:?usage: check_no_qt.sh EXECUTABLE}
needed=$(readelf -d "$binary" | awk '/\(NEEDED\)/ {print $NF}' | tr -d '[]')
[ -n "$needed" ] || { echo "no NEEDED entries read from $binary"; exit 1; }
resolved=$(ldd "$binary")
if grep -i 'qt' <<<"$needed$resolved"; then
  echo "$binary needs Qt"
  exit 1
fi
echo "$binary needs: $(tr '\n' ' ' <<<"$needed")"
