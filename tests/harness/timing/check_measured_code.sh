#!/usr/bin/env bash
# Checks the object code of the measured loops: one fenced TSC reading (LFENCE; RDTSC; LFENCE)
# and one closing RDTSCP; LFENCE, the steady clock read outside them, and between them only the
# loop: the sweeps' and baselines' x87 step (FMULS) and loop test (FCOMIP), the conversions
# (ReferenceRound called directly, or the candidate through its width's slot, twice per step),
# and no SSE arithmetic or conversion anywhere.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../object_code.sh"
object=${1:?usage: check_measured_code.sh LIBRARY-OR-BINARY}
dump=$(objdump -dr --no-show-raw-insn "$object")
status=0
count() { grep -cE "$1" <<<"$2" || true; }
check() {  # name kind width
  local name=$1 kind=$2 width=$3
  local body span before after problems=""
  body=$(routine_body "$name")
  if [ -z "$body" ]; then echo "$name: not found in $object"; status=1; return; fi
  # The timed span: from the fenced RDTSC to RDTSCP; the parts before and after it.
  local mnemonics start end
  mnemonics=$(awk '$1 ~ /:$/ {print NR, $2}' <<<"$body")
  start=$(awk 'prev2 == "lfence" && prev1 == "rdtsc" && $2 == "lfence" {print $1} {prev2 = prev1; prev1 = $2}' <<<"$mnemonics")
  end=$(awk 'prev == "rdtscp" && $2 == "lfence" {print $1} {prev = $2}' <<<"$mnemonics")
  if [ "$(wc -w <<<"$start")" != 1 ] || [ "$(wc -w <<<"$end")" != 1 ] || [ "$start" -ge "$end" ]; then
    echo "$name: no single fenced RDTSC ... RDTSCP; LFENCE span"; echo "$body"; status=1; return
  fi
  span=$(sed -n "${start},$((end - 2))p" <<<"$body")  # between the two readings
  before=$(sed -n "1,${start}p" <<<"$body")
  after=$(sed -n "${end},\$p" <<<"$body")
  [ "$(count 'MonotonicNanoseconds' "$before")" = 1 ] || problems+=" clock-before"
  [ "$(count 'MonotonicNanoseconds' "$after")" = 1 ] || problems+=" clock-after"
  [ "$(count 'MonotonicNanoseconds|\srdtsc' "$span")" = 0 ] || problems+=" clock-inside"
  local conversions=2 reference=0 slot=0 step=1 test=1 negation=0
  case $kind in
    Baseline) conversions=0 ;;
    Fixed*) step=0; test=0 ;;
  esac
  case $kind in *RTL) reference=$conversions ;; *) slot=$conversions ;; esac
  [ "$kind" = Baseline ] && slot=0
  [ "$kind" = Measured ] || [ "$kind" = MeasuredRTL ] && [ "$width" != Extended ] && negation=1
  [ "$(count '\sfmuls\s' "$span")" = $step ] || problems+=" step"
  [ "$(count '\sfcomip\s' "$span")" = $test ] || problems+=" loop-test"
  [ "$(count '\sfchs$' "$span")" = $negation ] || problems+=" fchs"
  [ "$(count 'R_X86_64_PLT32\s+ReferenceRound-' "$span")" = $reference ] || problems+=" reference-calls"
  [ "$(count '\scall\s+\*0x0\(%rip\)' "$span")" = $slot ] || problems+=" indirect-calls"
  [ "$(count "R_X86_64_PC32\s+Round${width}Function-" "$span")" = $slot ] || problems+=" slot-reads"
  [ "$(count '\scall\s' "$span")" = $conversions ] || problems+=" calls"
  [ "$(count '\s(add|sub|mul|div|sqrt|min|max)[sp][sd]\s|\scvt|\sround[sp][sd]\s' "$body")" = 0 ] || problems+=" sse-arithmetic"
  if [ -n "$problems" ]; then
    echo "$name:$problems"; echo "$body"; status=1
  else
    echo "$name: ok"
  fi
}
for width in Extended Double Single; do
  check Measured${width}Run Measured $width
  check Measured${width}RTLRun MeasuredRTL $width
  check Baseline${width}Run Baseline $width
  check Fixed${width}Run Fixed $width
  check Fixed${width}RTLRun FixedRTL $width
  # Every copy of the short trials' loops: the sweep's steps, counted, and the fixed argument.
  for copy in 0 1 2 3 4 5 6 7 8 9 10 11; do
    check Stretch${width}Run$copy Measured $width
    check Stretch${width}RTLRun$copy MeasuredRTL $width
    check StretchBaseline${width}Run$copy Baseline $width
    check Fixed${width}Run$copy Fixed $width
    check Fixed${width}RTLRun$copy FixedRTL $width
  done
done
exit $status
