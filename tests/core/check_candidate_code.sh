#!/usr/bin/env bash
# Checks the built object code of the seven candidates: exactly one FLD and one FISTP each, no
# FWAIT, and no instruction that moves the stack pointer other than the frame push and pop.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../object_code.sh"
object=${1:?usage: check_candidate_code.sh LIBRARY-OR-BINARY}
dump=$(objdump -d --no-show-raw-insn "$object")
status=0
for name in RoundExtendedTern2 RoundExtendedTern4 RoundExtendedIbis \
            RoundDoubleTern2 RoundDoubleIbis RoundSingleTern2 RoundSingleIbis; do
  body=$(routine_body "$name")
  if [ -z "$body" ]; then echo "$name: not found in $object"; status=1; continue; fi
  fld=$(grep -cE '\sfld[lst]?\s' <<<"$body" || true)
  fistp=$(grep -cE '\sfistpll\s' <<<"$body" || true)
  fwait=$(grep -cE '\s(fwait|wait)\b' <<<"$body" || true)
  sse=$(grep -cE '\scvt|\sround' <<<"$body" || true)
  rsp=$(grep -E '%rsp' <<<"$body" | grep -vE '\s(push|pop)\s' | grep -vE 'mov\s+%rsp,%rbp' |
        grep -cE '\s(sub|add|lea)\s.*,%rsp' || true)
  if [ "$fld" != 1 ] || [ "$fistp" != 1 ] || [ "$fwait" != 0 ] || [ "$sse" != 0 ] || [ "$rsp" != 0 ]; then
    echo "$name: FLD $fld, FISTP $fistp, FWAIT $fwait, SSE conversions $sse, stack reservations $rsp"
    echo "$body"
    status=1
  else
    echo "$name: ok ($(wc -l <<<"$body") instructions)"
  fi
done
exit $status
