#!/usr/bin/env bash
# Checks the object code of the measured loops: one fenced TSC reading (LFENCE; RDTSC; LFENCE)
# and one closing RDTSCP; LFENCE, the steady clock read outside them, and between them only the
# loop: the sweeps' and baselines' x87 step (FMULS) and loop test (FCOMIP), the conversions
# (ReferenceRound called directly, or the candidate through its width's slot, twice per step),
# and no SSE arithmetic or conversion anywhere.
#
# The dump is read once: index_routines keeps the loops' bodies, and one awk pass over them
# measures every routine (its timed span and the lines of each kind before, in and after it);
# the checks below compare those figures with what each kind of loop must hold.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../object_code.sh"
object=${1:?usage: check_measured_code.sh LIBRARY-OR-BINARY}
dump=$(objdump -dr --no-show-raw-insn "$object")
index_routines "(Measured|Baseline|Fixed|Stretch)[A-Za-z]*Run[0-9]*"

# Per routine, one line: its name; the line of the fenced RDTSC's closing LFENCE and of
# RDTSCP's LFENCE (0 when not exactly one of each); then the number of lines that match each
# pattern, in the part of the body named (before: up to the opening reading; span: between the
# two readings; after: from the closing reading; body: all of it).
declare -A figures
while read -r name rest; do figures[$name]=$rest; done < <(
  find "$routine_index" -type f -size +0 -exec awk '
    function lines(from, to, pattern,    i, c) {
      c = 0
      for (i = from; i <= to; ++i) if (line[i] ~ pattern) ++c
      return c
    }
    function measure(    i, k, starts, ends, start, end, last, w) {
      if (name == "") return
      starts = ends = 0
      for (k = 1; k <= m; ++k) {
        if (k > 2 && mnemonic[k - 2] == "lfence" && mnemonic[k - 1] == "rdtsc" && mnemonic[k] == "lfence") {
          ++starts; start = at[k]
        }
        if (k > 1 && mnemonic[k - 1] == "rdtscp" && mnemonic[k] == "lfence") { ++ends; end = at[k] }
      }
      if (starts != 1 || ends != 1 || start >= end) { print name, 0, 0; return }
      last = end - 2 < start ? start : end - 2  # as sed prints a range that ends before it starts
      printf "%s %d %d", name, start, end
      printf " %d", lines(1, start, "MonotonicNanoseconds")
      printf " %d", lines(end, n, "MonotonicNanoseconds")
      printf " %d", lines(start, last, "MonotonicNanoseconds|[[:space:]]rdtsc")
      printf " %d", lines(start, last, "[[:space:]]fmuls[[:space:]]")
      printf " %d", lines(start, last, "[[:space:]]fcomip[[:space:]]")
      printf " %d", lines(start, last, "[[:space:]]fchs$")
      printf " %d", lines(start, last, "R_X86_64_PLT32[[:space:]]+ReferenceRound-")
      printf " %d", lines(start, last, "[[:space:]]call[[:space:]]+\\*0x0\\(%rip\\)")
      for (w = 1; w <= 3; ++w)
        printf " %d", lines(start, last, "R_X86_64_PC32[[:space:]]+Round" width[w] "Function-")
      printf " %d", lines(start, last, "[[:space:]]call[[:space:]]")
      printf " %d\n", lines(1, n, "[[:space:]](add|sub|mul|div|sqrt|min|max)[sp][sd][[:space:]]|[[:space:]]cvt|[[:space:]]round[sp][sd][[:space:]]")
    }
    BEGIN { width[1] = "Extended"; width[2] = "Double"; width[3] = "Single" }
    FNR == 1 { measure(); name = FILENAME; sub(/.*\//, "", name); n = m = 0 }
    { line[++n] = $0 }
    $1 ~ /:$/ { mnemonic[++m] = $2; at[m] = n }
    END { measure() }' {} +
)

status=0
check() {  # name kind width
  local name=$1 kind=$2 width=$3 problems=""
  if [ -z "${figures[$name]:-}" ]; then echo "$name: not found in $object"; status=1; return; fi
  local start end before after inside fmuls fcomip fchs plt indirect slotExtended slotDouble slotSingle calls sse
  read -r start end before after inside fmuls fcomip fchs plt indirect slotExtended slotDouble slotSingle calls sse \
    <<<"${figures[$name]}"
  if [ "$start" = 0 ]; then
    echo "$name: no single fenced RDTSC ... RDTSCP; LFENCE span"; routine_body "$name"; status=1; return
  fi
  local slotReads="slot$width"
  [ "$before" = 1 ] || problems+=" clock-before"
  [ "$after" = 1 ] || problems+=" clock-after"
  [ "$inside" = 0 ] || problems+=" clock-inside"
  local conversions=2 reference=0 slot=0 step=1 test=1 negation=0
  case $kind in
    Baseline) conversions=0 ;;
    Fixed*) step=0; test=0 ;;
  esac
  case $kind in *RTL) reference=$conversions ;; *) slot=$conversions ;; esac
  [ "$kind" = Baseline ] && slot=0
  [ "$kind" = Measured ] || [ "$kind" = MeasuredRTL ] && [ "$width" != Extended ] && negation=1
  [ "$fmuls" = $step ] || problems+=" step"
  [ "$fcomip" = $test ] || problems+=" loop-test"
  [ "$fchs" = $negation ] || problems+=" fchs"
  [ "$plt" = $reference ] || problems+=" reference-calls"
  [ "$indirect" = $slot ] || problems+=" indirect-calls"
  [ "${!slotReads}" = $slot ] || problems+=" slot-reads"
  [ "$calls" = $conversions ] || problems+=" calls"
  [ "$sse" = 0 ] || problems+=" sse-arithmetic"
  if [ -n "$problems" ]; then
    echo "$name:$problems"; routine_body "$name"; status=1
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
