#!/usr/bin/env bash
# Checks the object code of the six timed runs, the three checked runs of loaded routines, the
# clock division and the figure: the sweep step (FMUL), the sign change (FCHS) and the loop test
# (FCOMI) are x87 instructions, X is loaded and stored at the run's width, the candidate is called
# twice through its width's slot or ReferenceRound twice directly, everything of the sweep lies
# between the two clock calls, and no SSE arithmetic or conversion appears. A checked run also
# reads the control word without waiting after each call, and the status word only at its start
# and end.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../object_code.sh"
object=${1:?usage: check_benchmark_code.sh LIBRARY-OR-BINARY}
dump=$(objdump -dr --no-show-raw-insn "$object")
index_routines "Timed[A-Za-z]*Run|_Z13FractionOfDayi|_Z15BenchmarkFigureddb"
status=0
count() { grep -cE "$1" <<<"$body" || true; }
lines() { grep -nE "$1" <<<"$body" | cut -d: -f1; }
sse='\s(add|sub|mul|div|sqrt|min|max)[sp][sd]\s|\scvt|\sround[sp][sd]\s'
report() {
  if [ -n "$2" ]; then echo "$1:$2"; echo "$body"; status=1; else echo "$1: ok"; fi
}

for width in Extended Double Single; do
  case $width in Extended) suffix=t signs=0 ;; Double) suffix=l signs=1 ;; Single) suffix=s signs=1 ;; esac
  for kind in "" RTL Checked; do
    name=Timed$width${kind}Run
    body=$(routine_body "$name")
    if [ -z "$body" ]; then echo "$name: not found in $object"; status=1; continue; fi
    problems=""
    [ "$(count '\sfmuls\s')" = 1 ] || problems+=" step"
    [ "$(count '\sfchs$')" = "$signs" ] || problems+=" fchs"
    [ "$(count '\sfcomip\s')" = 1 ] || problems+=" fcomip"
    # X loaded by the loop test and the step, plus by the sign change or the reference calls.
    if [ "$kind" = RTL ]; then loads=4; else loads=$((2 + signs)); fi
    [ "$(count "\sfld$suffix\s+\(%r14\)")" = $loads ] || problems+=" loads-of-X"
    [ "$(count "\sfstp$suffix\s+\(%r14\)")" = 2 ] || problems+=" stores-of-X"
    if [ "$kind" = Checked ]; then
      [ "$(count '\sfnstcw\s')" = 4 ] || problems+=" control-word-reads"
      [ "$(count '\sfnstsw\s')" = 2 ] || problems+=" status-word-reads"
      [ "$(count '\sfnstenv\s|\sfwait|\sfninit')" = 0 ] || problems+=" costly-checks"
    else
      [ "$(count '\sfnst(cw|sw)\s')" = 0 ] || problems+=" checks-in-a-built-in-run"
    fi
    if [ "$kind" = RTL ]; then
      [ "$(count 'R_X86_64_PLT32\s+ReferenceRound-')" = 2 ] || problems+=" reference-calls"
      [ "$(count '\scall\s+\*0x0\(%rip\)')" = 0 ] || problems+=" slot-calls"
    else
      [ "$(count '\scall\s+\*0x0\(%rip\)')" = 2 ] || problems+=" slot-calls"
      [ "$(count "R_X86_64_PC32\s+Round${width}Function-")" = 2 ] || problems+=" slot-reads"
    fi
    [ "$(count '\scall\s')" = 4 ] || problems+=" calls"
    [ "$(count "$sse")" = 0 ] || problems+=" sse-arithmetic"
    # The timed span: first clock call before every conversion and step, second after them.
    clocks=($(lines '\scall\s+\*%r12$'))
    inside=($(lines '\sfmuls\s|\sfcomip\s|\scall\s+(\*0x0\(%rip\)|[0-9a-f]+ <)'))
    if [ ${#clocks[@]} != 2 ] || [ ${#inside[@]} = 0 ] ||
      [ "${inside[0]}" -lt "${clocks[0]}" ] || [ "${inside[-1]}" -gt "${clocks[1]}" ]; then
      problems+=" timed-span"
    fi
    report "$name" "$problems"
  done
done

# The clock reading: milliseconds / 86400000 on the x87, stored as a Double.
body=$(routine_body _Z13FractionOfDayi)
sequence=$(sequence_in '\s(fild|fidiv|fdiv|fst)[a-z]*\s')
problems=""
[ "$sequence" = "fildl fidivl fstpl" ] || problems+=" sequence:'$sequence'"
[ "$(count "$sse")" = 0 ] || problems+=" sse-arithmetic"
report FractionOfDay "$problems"

# The figure: the difference stored as a Double, end - start or, across midnight,
# (1 - start) + end; then scale x difference x 24 x 60 x 60.
body=$(routine_body _Z15BenchmarkFigureddb)
sequence=" $(sequence_in '\s(fld1|fsub|fadd|fmul|fst)[a-z]*(\s|$)') "
problems=""
for part in "fld1 fsubl faddl fstpl" "fsubl fstpl" "fmull fmuls fmuls fmuls fstpl"; do
  [[ "$sequence" == *" $part "* ]] || problems+=" sequence:'$sequence' lacks '$part'"
done
[ "$(grep -o 'fsubl' <<<"$sequence" | wc -l)" = 2 ] || problems+=" subtractions"
[ "$(count "$sse")" = 0 ] || problems+=" sse-arithmetic"
report BenchmarkFigure "$problems"
exit $status
