#!/usr/bin/env bash
# Checks that TextToExtended calls strtold_l inside its control-word bracket, in this order:
# FNSTCW, FNCLEX, FLDCW, the call, FNCLEX, FLDCW, and that it does no SSE conversion.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../object_code.sh"
object=${1:?usage: check_text_conversion_code.sh LIBRARY-OR-BINARY}
dump=$(objdump -dr --no-show-raw-insn "$object")
body=$(routine_body '_Z14TextToExtended[^>]*')
if [ -z "$body" ]; then echo "TextToExtended: not found in $object"; exit 1; fi
sequence=$(sequence_in '\s(fnstcw|fnclex|fldcw)\b|strtold_l')
sse=$(grep -cE '\scvt' <<<"$body" || true)
if [ "$sequence" != "fnstcw fnclex fldcw strtold_l fnclex fldcw" ] || [ "$sse" != 0 ]; then
  echo "TextToExtended: bracket '$sequence', SSE conversions $sse"
  exit 1
fi
echo "TextToExtended: ok ($sequence)"
