#!/usr/bin/env bash
# Checks the object code of the six sweep loops and their checked twins for loaded routines: the
# step (FMUL or FADD), the sign change (FCHS) and the loop test (FCOMI) are x87 instructions, X is
# loaded and stored at the sweep's width, ReferenceRound is called directly twice, the candidate
# twice through its width's slot, and no SSE arithmetic or conversion appears. A checked loop
# reads the control and status words without waiting at its start and after each candidate call;
# an unchecked one never does.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../object_code.sh"
object=${1:?usage: check_sweep_code.sh LIBRARY-OR-BINARY}
dump=$(objdump -dr --no-show-raw-insn "$object")
index_routines "SweepLoop[A-Za-z]*"
status=0
count() { grep -cE "$1" <<<"$body" || true; }
for width in Extended Double Single; do
  case $width in Extended) suffix=t ;; Double) suffix=l ;; Single) suffix=s ;; esac
  for kind in Geometric Integers; do
   for checked in "" Checked; do
    name=SweepLoop$checked$width$kind
    body=$(routine_body "$name")
    if [ -z "$body" ]; then echo "$name: not found in $object"; status=1; continue; fi
    if [ $kind = Geometric ]; then step=$(count '\sfmulp\s'); else step=$(count '\sfadds\s'); fi
    problems=""
    [ "$step" = 1 ] || problems+=" step:$step"
    [ "$(count '\sfchs$')" = 1 ] || problems+=" fchs"
    [ "$(count '\sfcomip\s')" = 1 ] || problems+=" fcomip"
    [ "$(count "\sfld$suffix\s+\(%rbx\)")" = 3 ] || problems+=" loads-of-X"
    [ "$(count "\sfstp$suffix\s+\(%rbx\)")" = 1 ] || problems+=" store-of-X"
    [ "$(count 'R_X86_64_PLT32\s+ReferenceRound-')" = 2 ] || problems+=" reference-calls"
    [ "$(count '\scall\s+\*0x0\(%rip\)')" = 2 ] || problems+=" indirect-calls"
    [ "$(count "R_X86_64_PC32\s+Round${width}Function-")" = 2 ] || problems+=" slot-reads"
    [ "$(count '\scall\s' )" = 4 ] || problems+=" calls"
    [ "$(count '\s(add|sub|mul|div|sqrt|min|max)[sp][sd]\s|\scvt|\sround[sp][sd]\s')" = 0 ] || problems+=" sse-arithmetic"
    if [ -n "$checked" ]; then words=3; else words=0; fi
    [ "$(count '\sfnstcw\s')" = $words ] || problems+=" control-word-reads"
    [ "$(count '\sfnstsw\s')" = $words ] || problems+=" status-word-reads"
    [ "$(count '\sfnstenv\s|\sfwait|\sfninit')" = 0 ] || problems+=" costly-checks"
    if [ -n "$problems" ]; then
      echo "$name:$problems"
      echo "$body"
      status=1
    else
      echo "$name: ok"
    fi
   done
  done
done
exit $status
