#!/bin/bash
# boot_image_test.sh EMULATOR ELF ISO: the unit image booted as a user boots it (run_image.sh),
# its report on COM1 read back.
set -u
emulator=${1:?usage: boot_image_test.sh EMULATOR ELF ISO}
elf=${2:?}
iso=${3:?}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  echo "--- COM1:"
  cat "$work/serial"
  failures=$((failures + 1))
}

# boot EXPECTED-STATUS COMMAND-LINE [MODULE]: boots the image and checks the status it ended with.
boot() {
  local expected=$1 line=$2 module=${3:-} image=$elf
  # Bochs boots a CD: the shipped one where nothing is added to its command line.
  [[ $emulator == bochs && -z $line && -z $module ]] && image=$iso
  "$here/run_image.sh" "$emulator" "$image" "$work/serial" "$line" "$module"
  local status=$?
  (( status == 77 )) && exit 77
  (( status == expected )) || fail "'$line' ended with status $status, expected $expected"
}

has() { grep -qF -- "$1" "$work/serial" || fail "COM1 lacks: $1"; }

# qemu-system 7.2 aborts on the FERR# path (an assertion in its TCG); its own test shows that.
skip_ferr=
[[ $emulator == qemu-* ]] && skip_ferr="irq13=no"

boot 0 "$skip_ferr"
has "x87 exception delivery, #MF (CR0.NE set): conforms (#MF at the FWAIT"
if [[ -n $skip_ferr ]]; then
  grep -q "FERR#/IRQ13" "$work/serial" && fail "irq13=no probed the FERR# path"
else
  has "x87 exception delivery, FERR#/IRQ13 (CR0.NE clear): conforms (IRQ13"
fi

boot 2 "count=12x"
has "roundbench-unit: not a number in 'count=12x'"
boot 2 "colour=blue"
has "roundbench-unit: 'colour=blue' on the command line"

(( failures == 0 ))
