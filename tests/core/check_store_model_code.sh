#!/usr/bin/env bash
# Checks that the store model computes with integer instructions only: no x87 instruction, no
# SSE or AVX floating-point arithmetic, conversion or rounding, and no call out (to libm, say), in
# any of its routines.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../object_code.sh"
object=${1:?usage: check_store_model_code.sh LIBRARY-OR-BINARY}
dump=$(objdump -dr --no-show-raw-insn "$object")
status=0
for routine in ModelStoreSingle ModelStoreDouble ModelStoreExtended FirstSingleModelMismatch ModelLoadSingle ModelLoadDouble ModelX87Operation; do
  body=$(routine_body "_Z[0-9]+${routine}[^>]*")
  if [ -z "$body" ]; then echo "$routine: not found in $object"; status=1; continue; fi
  # The mnemonic follows the address and its colon.
  floating=$(sequence_in ':\s+(f[a-z0-9]+|v?cvt[a-z0-9]*|v?round[sp][sd]|v?(add|sub|mul|div|sqrt)[sp][sd])\s' || true)
  calls=$(grep -cE 'R_X86_64_PLT32|\scall' <<<"$body" || true)
  if [ -n "$floating" ] || [ "$calls" != 0 ]; then
    echo "$routine: floating-point instructions '$floating', calls $calls"
    status=1
    continue
  fi
  echo "$routine: ok, integer instructions only"
done
exit $status
