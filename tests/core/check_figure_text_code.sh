#!/usr/bin/env bash
# Checks that FigureText scales the figure on the x87: the power of ten loaded exactly (FILD),
# one FMUL by the figure, FISTP of the product, and no SSE multiplication or float-to-integer
# conversion anywhere in the routine.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../object_code.sh"
object=${1:?usage: check_figure_text_code.sh LIBRARY-OR-BINARY}
dump=$(objdump -dr --no-show-raw-insn "$object")
body=$(routine_body '_Z10FigureText[^>]*')
if [ -z "$body" ]; then echo "FigureText: not found in $object"; exit 1; fi
x87=$(sequence_in '\sf[a-z]+\s')
sse=$(grep -cE '\s(mul|div)[sp][sd]\s|\scvtt?s[sd]2si|\sround[sp][sd]\s' <<<"$body" || true)
if ! grep -qxE '(fildll fmull fistpll ?)+' <<<"$x87" || [ "$sse" != 0 ]; then
  echo "FigureText: x87 '$x87', SSE multiplications or conversions $sse"
  exit 1
fi
echo "FigureText: ok ($x87)"
