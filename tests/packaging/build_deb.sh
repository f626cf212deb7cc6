#!/usr/bin/env bash
# Builds the Debian packages from the build tree's CPack configuration, as `make deb` does, into
# OUT_DIR (emptied first) for the package checks that follow: exactly roundbench and roundbench-cli.
set -euo pipefail
build=${1:?usage: build_deb.sh BUILD_DIR OUT_DIR}
out=${2:?usage: build_deb.sh BUILD_DIR OUT_DIR}
rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
  { echo "FAIL: cpack exits $?:"; cat "$out/cpack.log"; exit 1; }
made=$(cd "$out" && ls -- *.deb | sed 's/_.*//' | sort | tr '\n' ' ')
[ "$made" = "roundbench roundbench-cli " ] || { echo "FAIL: cpack made packages '$made':"; ls "$out"; exit 1; }
echo "ok: $(ls "$out"/*.deb | tr '\n' ' ')"
