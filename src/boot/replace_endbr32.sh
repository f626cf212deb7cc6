#!/bin/bash
# replace_endbr32.sh PROGRAM: turns every ENDBR32 of the linked program (the image, or the Linux
# program with no C library) into a four-byte NOP that every x86 from the 386 on executes
# (lea 0(%esi,%eiz,1),%esi). Debian builds libstdc++ and libgcc with ENDBR32 at each function's
# entry and each indirect branch's target; an i686 and later runs it as a hint NOP, a 486 or a
# Pentium, which has no hint NOPs, faults on it. Neither program has indirect-branch tracking
# turned on (the image does not, Linux does so for no i386 process), so the two are the same.
set -euo pipefail
program=$1
# A program left half done is no program: removed, so that the next build links it again.
trap 'rm -f "$program"' EXIT
# The executable sections' addresses, file offsets and sizes, to turn an address into an offset.
sections=$(readelf -SW "$program" | sed -n 's/^ *\[ *[0-9]*\] *//p' | awk '$7 ~ /X/ {print $3, $4, $5}')
objdump -d --no-show-raw-insn "$program" | awk '$2 == "endbr32" {sub(":", "", $1); print $1}' |
while read -r address; do
  offset=$(echo "$sections" | while read -r start at size; do
    a=$((0x$address)) s=$((0x$start))
    if [ "$a" -ge "$s" ] && [ "$a" -lt $((s + 0x$size)) ]; then echo $((a - s + 0x$at)); break; fi
  done)
  [ -n "$offset" ] || { echo "replace_endbr32.sh: no section holds $address" >&2; exit 1; }
  bytes=$(od -An -tx1 -j "$offset" -N4 "$program" | tr -d ' \n')
  [ "$bytes" = f30f1efb ] || { echo "replace_endbr32.sh: $address holds $bytes, not ENDBR32" >&2; exit 1; }
  printf '\215\164\046\000' | dd of="$program" bs=1 seek="$offset" conv=notrunc status=none
done
trap - EXIT
