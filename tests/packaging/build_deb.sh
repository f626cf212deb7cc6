#!/usr/bin/env bash
# Builds the Debian package from the build tree's CPack configuration, as `make deb` does, into
# OUT_DIR (emptied first) for the package checks that follow.
set -euo pipefail
build=${1:?usage: build_deb.sh BUILD_DIR OUT_DIR}
out=${2:?usage: build_deb.sh BUILD_DIR OUT_DIR}
rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
  { echo "FAIL: cpack exits $?:"; cat "$out/cpack.log"; exit 1; }
debs=("$out"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: cpack made no single .deb:"; ls "$out"; exit 1; }
echo "ok: ${debs[0]}"
