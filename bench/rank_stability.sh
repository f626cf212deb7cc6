#!/usr/bin/env bash
# Whether rank's figures hold in the next process too: RANK_STABILITY_RUNS reruns (default 20) of
# `rank --json` of the seven candidates at its default length, RANK_STABILITY_GAP seconds apart
# (default 180: an hour in all), each on other CPUs (its worker processes on CPUs drawn at random;
# with RANK_STABILITY_PIN=1 each rerun pinned to one CPU, another every time), the middle fifth of
# them while a build of the project loads the machine; the load averages at each rerun's start. Then, for the sweep's ratios and the fixed argument's: how often
# a rerun's median falls in another rerun's interval (goal 95%), how far each ratio moves between
# any two reruns (goal 2%), any order contradicted; `compare --fail-above 5` of every pair of reruns
# (goal: no exit status 1); and an A/B of one routine built twice, the second with about 5% more
# delay, ranked in the same rounds: told apart in every run.
#
#   bench/rank_stability.sh [BUILD_DIR [OUT_DIR]]      (about an hour; not part of make bench)
set -euo pipefail
build=${1:-build}
out=${2:-$build/rank-stability}
runs=${RANK_STABILITY_RUNS:-20}
gap=${RANK_STABILITY_GAP:-180}
pin=${RANK_STABILITY_PIN:-0}
here=$(cd "$(dirname "$0")" && pwd)
cli=$build/roundbench-cli
cpus=$(nproc)
mkdir -p "$out"
rm -f "$out"/rerun-*.json

scratch=$(mktemp -d)
builder=
stop_build() {
  if [ -n "$builder" ]; then kill -- -"$builder" 2>/dev/null || true; wait "$builder" 2>/dev/null || true; fi
  builder=
}
trap 'stop_build; rm -rf "$scratch"' EXIT
loaded_from=$((runs * 2 / 5 + 1))
loaded_to=$((runs * 3 / 5))

for run in $(seq 1 "$runs"); do
  start=$(date +%s)
  if [ "$run" = "$loaded_from" ]; then
    # A build of the project from scratch in a folder of its own, as another developer's would,
    # in a process group of its own so that all of it can be stopped; started again whenever it
    # ends, as one build takes less than the loaded reruns' time.
    setsid bash -c "while true; do rm -rf '$scratch'/*
                      cmake -S '$here/..' -B '$scratch' -DCMAKE_BUILD_TYPE=Release >/dev/null &&
                      cmake --build '$scratch' -j $cpus >/dev/null 2>&1; done" &
    builder=$!
    sleep 30
  fi
  cpu=$(( (run * 4) % cpus ))
  placement=()
  [ "$pin" = 1 ] && placement=(--cpu "$cpu")
  began=$(date +%s%N)
  echo "== rerun $run$([ "$pin" = 1 ] && echo " on CPU $cpu") ($(date -u +%H:%M:%S) UTC, load average" \
       "$(cut -d' ' -f1-3 /proc/loadavg))$([ -n "$builder" ] && echo ' (under a build)')"
  "$cli" rank --json --quiet "${placement[@]}" > "$out/rerun-$run.json"
  took=$((($(date +%s%N) - began) / 1000000))
  echo "   took $((took / 1000)).$(printf %03d $((took % 1000))) s, worker processes on CPUs" \
       "$(python3 -c 'import json,sys; print(*json.load(open(sys.argv[1]))["processCpus"])' "$out/rerun-$run.json")"
  [ "$run" = "$loaded_to" ] && stop_build
  left=$((start + gap - $(date +%s)))
  if [ "$run" -lt "$runs" ] && [ "$left" -gt 0 ]; then sleep "$left"; fi
done
stop_build

files=$(ls "$out"/rerun-*.json | sort -V)
# shellcheck disable=SC2086
python3 "$here/rank_stability.py" $files

failed=0 pairs=0 slower=0 lines=0
for base in $files; do
  for next in $files; do
    [ "$base" \< "$next" ] || continue
    pairs=$((pairs + 1))
    "$cli" compare "$base" "$next" --fail-above 5 > "$out/compare.txt" || failed=$((failed + 1))
    slower=$((slower + $(grep -c 'slower' "$out/compare.txt" || true)))
    lines=$((lines + $(grep -c -E 'no change|faster|slower' "$out/compare.txt" || true)))
  done
done
echo "== compare --fail-above 5 of every pair of reruns: exit status 1 in $failed of $pairs; $slower \"slower\" lines of $lines"

# The A/B: one routine built twice, ranked in the same rounds with the first build as baseline.
plain=$build/tests/harness/padded_plain.so
delayed=$build/tests/harness/padded_delayed.so
apart=0
abRuns=${RANK_STABILITY_AB_RUNS:-5}
for run in $(seq 1 "$abRuns"); do
  "$cli" rank --json --quiet --seconds 3 --baseline plain --load "$plain:RoundDoublePadded:double:plain" \
    --load "$delayed:RoundDoublePadded:double:delayed" > "$out/ab-$run.json"
  line=$(python3 "$here/rank_stability.py" --ab "$out/ab-$run.json")
  echo "== A/B run $run: $line"
  case $line in *"told apart"*) case $line in *NOT*) ;; *) apart=$((apart + 1)) ;; esac ;; esac
done
echo "== A/B: told apart in $apart of $abRuns runs"
