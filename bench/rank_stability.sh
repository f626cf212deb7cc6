#!/usr/bin/env bash
# Whether rank's ratios survive the machine's mood: two `rank --seconds 10` runs of five
# candidates at least RANK_STABILITY_GAP seconds apart (default 600) and one while a build of the
# project loads the machine, then the figures between them (every ratio to the reference within
# 2% between runs, every interval within 1% of its ratio, no order contradicted), `compare` of
# the runs with --fail-above 5 (no "slower"), and an A/B of one routine built twice, the second
# with about 5% more delay, ranked in the same rounds: told apart in every run.
#
#   bench/rank_stability.sh [BUILD_DIR [OUT_DIR]]      (about 11 minutes; not part of make bench)
set -euo pipefail
build=${1:-build}
out=${2:-$build/rank-stability}
gap=${RANK_STABILITY_GAP:-600}
here=$(cd "$(dirname "$0")" && pwd)
cli=$build/roundbench-cli
labels=(RoundDoubleTern2 RoundDoubleIbis RoundExtendedTern2 RoundExtendedTern4 RoundExtendedIbis)
mkdir -p "$out"

rank() {
  echo "== rank $1 ($(date -u +%H:%M:%S) UTC, load average $(cut -d' ' -f1-3 /proc/loadavg))"
  "$cli" rank --json --seconds 10 "${labels[@]}" > "$out/$1.json"
}

start=$(date +%s)
rank first

# A build of the project from scratch in a folder of its own, as another developer's would, in a
# process group of its own so that all of it can be stopped.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
setsid bash -c "cmake -S '$here/..' -B '$scratch' -DCMAKE_BUILD_TYPE=Release >/dev/null &&
                cmake --build '$scratch' -j $(nproc) >/dev/null 2>&1" &
builder=$!
sleep 30
rank loaded
kill -- -"$builder" 2>/dev/null || true
wait "$builder" 2>/dev/null || true

left=$((start + gap - $(date +%s)))
if [ "$left" -gt 0 ]; then
  echo "== waiting $left s for the second run"
  sleep "$left"
fi
rank second

python3 "$here/rank_stability.py" "$out/first.json" "$out/second.json" "$out/loaded.json"

for pair in "first second" "first loaded" "second loaded"; do
  set -- $pair
  echo "== compare $1 $2 --fail-above 5"
  status=0
  "$cli" compare "$out/$1.json" "$out/$2.json" --fail-above 5 | tee "$out/compare-$1-$2.txt" || status=$?
  echo "   exit status $status; \"slower\" lines: $(grep -c 'slower' "$out/compare-$1-$2.txt" || true)"
done

# The A/B: one routine built twice, ranked in the same rounds with the first build as baseline.
plain=$build/tests/harness/padded_plain.so
delayed=$build/tests/harness/padded_delayed.so
apart=0
runs=${RANK_STABILITY_AB_RUNS:-5}
for run in $(seq 1 "$runs"); do
  "$cli" rank --json --seconds 3 --baseline plain --load "$plain:RoundDoublePadded:double:plain" \
    --load "$delayed:RoundDoublePadded:double:delayed" > "$out/ab-$run.json"
  line=$(python3 "$here/rank_stability.py" --ab "$out/ab-$run.json")
  echo "== A/B run $run: $line"
  case $line in *"told apart"*) apart=$((apart + 1)) ;; esac
done
echo "== A/B: told apart in $apart of $runs runs"
