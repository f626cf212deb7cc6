#!/bin/bash
# make_unit_iso.sh ELF ISO [COMMAND-LINE [KNOWN-FAILURES-FILE]]: a CD that GRUB boots into the
# image at once, with the command line given (count=N seed=S known=NAME ...) and a known-failures
# file of the user's own as a multiboot module. Needs grub-mkrescue (grub-pc-bin, xorriso, mtools).
set -eu
elf=${1:?usage: make_unit_iso.sh ELF ISO [COMMAND-LINE [KNOWN-FAILURES-FILE]]}
iso=${2:?usage: make_unit_iso.sh ELF ISO [COMMAND-LINE [KNOWN-FAILURES-FILE]]}
line=${3:-}
known=${4:-}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/boot/grub"
cp "$elf" "$root/boot/roundbench-unit.elf"
{
  echo "set timeout=0"
  echo "set default=0"
  echo "menuentry roundbench-unit {"
  echo "  multiboot /boot/roundbench-unit.elf $line"
  if [[ -n $known ]]; then
    cp "$known" "$root/boot/known-failures.txt"
    echo "  module /boot/known-failures.txt"
  fi
  echo "  boot"
  echo "}"
} >"$root/boot/grub/grub.cfg"
# grub-mkrescue writes the CD in place; a half-written one must not be left under the name.
grub-mkrescue --quiet -o "$iso.part" "$root" 2>/dev/null
mv "$iso.part" "$iso"
