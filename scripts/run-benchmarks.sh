#!/usr/bin/env bash
# Runs every benchmark binary built under bench/ (each prints its own ratios against a baseline
# measured in the same run).
set -euo pipefail
build=${1:-build}
found=0
for bin in "$build"/bench/bench_*; do
  [ -x "$bin" ] || continue
  found=1
  echo "== $(basename "$bin")"
  "$bin"
done
[ $found = 1 ] || echo "no benchmarks built yet"
