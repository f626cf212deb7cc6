#!/bin/bash
# known_failures_of.sh EMULATOR ELF [COMMAND-LINE]: boots the image under EMULATOR (run_image.sh)
# with no known failures and prints each group's kinds as known-failures lines ("FISTP m16 double
# C1"), to bring src/boot/known/*.known-failures up to date when the check gains cases or kinds:
#   tests/boot/known_failures_of.sh qemu-i386 build/roundbench-unit.elf
#   BOCHS_CPU=core2_penryn_t9600 tests/boot/known_failures_of.sh bochs build/roundbench-unit.elf
# (the comment lines at the head of the files are kept by hand).
set -u
emulator=${1:?usage: known_failures_of.sh EMULATOR ELF [COMMAND-LINE]}
elf=${2:?}
line=${3:-irq13=no}
serial=$(mktemp)
trap 'rm -f "$serial"' EXIT
"$(dirname "$0")/run_image.sh" "$emulator" "$elf" "$serial" "$line" >&2
tr -d '\r' <"$serial" | awk '
  /^[A-Z][A-Za-z0-9 ]* (single|double|extended): / { group = substr($0, 1, index($0, ": ") - 1); next }
  /^[^ ]/ { group = "" }
  group != "" && /^  [A-Za-z0-9-]+( \(known\))?: [0-9]+ probes/ { kind = $1; sub(/:$/, "", kind); print group " " kind }'
