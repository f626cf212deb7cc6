#!/bin/bash
# boot_image_test.sh EMULATOR ELF ISO: the unit image booted as an emulator project boots it
# (run_image.sh), its report on COM1 compared with what the emulator is known for: the run fails
# without the known failures shipped for it and passes with them (built in, known=NAME, or the
# same file as a multiboot module), and the command line's errors end it with status 2.
set -u
emulator=${1:?usage: boot_image_test.sh EMULATOR ELF ISO}
elf=${2:?}
iso=${3:?}
here=$(cd "$(dirname "$0")" && pwd)
known_dir=$here/../../src/boot/known
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  echo "--- COM1 (the lines that are no reproducer):"
  grep -v '^      ' "$work/serial" | head -n 80
  failures=$((failures + 1))
}

# boot EXPECTED-STATUS COMMAND-LINE [MODULE]: boots the image and checks the status it ended with.
boot() {
  local expected=$1 line=$2 module=${3:-} image=$elf
  # Bochs boots a CD: the shipped one where nothing is added to its command line.
  [[ $emulator == bochs && -z $line && -z $module ]] && image=$iso
  "$here/run_image.sh" "$emulator" "$image" "$work/serial" "$line" "$module"
  status=$?
  (( status == 77 )) && exit 77
  (( status == expected )) || fail "'$line' ${module:+(module $module) }ended with status $status, expected $expected"
}

has() { grep -qF -- "$1" "$work/serial" || fail "COM1 lacks: $1"; }
matches() { grep -qE -- "$1" "$work/serial" || fail "COM1 has no line matching: $1"; }
lacks() { ! grep -qF -- "$1" "$work/serial" || fail "COM1 has: $1"; }
# Every line of a known-failures file is a kind the run showed: none is stale.
none_fixed() { lacks "fixed"; }

case $emulator in
  qemu-*)
    known=$known_dir/qemu-system-7.2.known-failures
    # Without the known failures: the kinds qemu is known for, by name, and the status.
    boot 1 ""
    has "x87 exception delivery, #MF (CR0.NE set): conforms (#MF at the FWAIT"
    has "x87 exception delivery, FERR#/IRQ13 (CR0.NE clear, IRQ13 masked at the FWAIT): conforms (IRQ13 requested at the FWAIT, taken when unmasked"
    has "FISTP m64 double: does not conform"
    has "  C1: "
    has "FLD double: does not conform"
    has "  missing-DE: "
    has "  precision-control: "
    has "  unmasked-popped: "
    # Unlike qemu-user it delivers an unmasked exception, as #MF at the FWAIT: the state its
    # handler sees is judged, and shows FOP 0.
    has "  unmasked-state: "
    has "FOP 0x000 in the handler"
    # With them, built in and as a module: conforms but for the known failures.
    boot 0 "irq13=no known=qemu-system-7.2"
    none_fixed
    lacks "FERR#/IRQ13"
    boot 0 "irq13=no count=2000 seed=7" "$known"
    has "2000 random cases (seed 7)"
    # A known failure that no longer occurs: reported as fixed; with fixed=fail the run fails.
    { cat "$known"; echo "FRNDINT single spurious-PE"; } >"$work/stale.known-failures"
    boot 0 "irq13=no count=0" "$work/stale.known-failures"
    has "FRNDINT single spurious-PE: fixed"
    boot 1 "irq13=no count=0 fixed=fail" "$work/stale.known-failures"
    # A known-failures file that leaves out one kind fails the run again.
    grep -v '^FLD double precision-control$' "$known" >"$work/short.known-failures"
    boot 1 "irq13=no" "$work/short.known-failures"
    has "FLD double: does not conform"
    # TAP, read by prove: a pass with the known failures as TODO, a failure without them.
    if command -v prove >/dev/null; then
      boot 0 "irq13=no format=tap count=100 known=qemu-system-7.2"
      prove --exec cat "$work/serial" >"$work/prove" 2>&1 || fail "prove fails the TAP: $(tail -n 3 "$work/prove")"
      matches '^ok [0-9]+ - x87 exception delivery, #MF \(CR0\.NE set\)' 
      boot 1 "irq13=no format=tap count=100"
      ! prove --exec cat "$work/serial" >"$work/prove" 2>&1 || fail "prove passes the TAP of a run that does not conform"
    fi
    # A crash or a hang of one group (injected) is that group's kind; the others still run.
    if [[ $emulator == qemu-i386 ]]; then
      boot 1 "irq13=no count=0 known=qemu-system-7.2 inject=crash:frndint:single"
      has "first: the cases under rounding nearest: crashed (#UD at 0x"
      has "FRNDINT double: conforms but for known failures"
      boot 1 "irq13=no count=0 known=qemu-system-7.2 hang=1 inject=hang:fistp-m16:double"
      has "first: the cases under rounding nearest: hung (no result after 1 s)"
      has "FISTP m16 extended: conforms but for known failures"
    fi
    # A 486 (no SSE, no TSC): the MXCSR parts and FISTTP not probed, the rest judged.
    if [[ $emulator == qemu-i386 ]]; then
      QEMU_CPU=486 boot 0 "irq13=no count=0 known=qemu-system-7.2"
      has "MXCSR: not probed: the CPU has no SSE"
      has "FISTTP m32 single: not probed: the CPU has no SSE3"
      has "FISTP m64 double: conforms but for known failures"
    fi
    # qemu 7.2's FERR# after the first: the IRQ13 handler's write to port 0xF0 leaves qemu ignoring
    # the x87's errors for good (IGNNE stays set), so the one with IRQ13 unmasked never comes.
    if [[ $emulator == qemu-i386 ]]; then
      boot 1 "count=0 known=qemu-system-7.2 irq13=unmasked"
      has "x87 exception delivery, FERR#/IRQ13 (CR0.NE clear, IRQ13 masked at the FWAIT): conforms"
      has "x87 exception delivery, FERR#/IRQ13 (CR0.NE clear, IRQ13 unmasked at the FWAIT): does not conform (nothing was delivered)"
    fi ;;
  bochs)
    known=$known_dir/bochs-2.7.known-failures
    # The shipped CD, Bochs's default CPU (no SSE3): FISTTP not probed, the rest judged.
    boot 1 ""
    has "x87 exception delivery, #MF (CR0.NE set): conforms (#MF at the FWAIT"
    has "x87 exception delivery, FERR#/IRQ13 (CR0.NE clear, IRQ13 masked at the FWAIT): conforms"
    has "FISTTP m64 double: not probed: the CPU has no SSE3"
    has "FRNDINT extended: does not conform"
    has "FISTP m64 extended: conforms"
    boot 0 "known=bochs-2.7 irq13=unmasked"
    none_fixed
    has "x87 exception delivery, FERR#/IRQ13 (CR0.NE clear, IRQ13 unmasked at the FWAIT): conforms (IRQ13"
    # FISTTP run where CPUID has no SSE3: Bochs raises #UD, each FISTTP group shows the kind
    # crashed, which a known-failures file can name, and the others still run.
    { cat "$known"; echo "* * crashed"; } >"$work/crashes.known-failures"
    boot 0 "count=0 assume=sse3" "$work/crashes.known-failures"
    has "FISTTP m16 single: conforms but for known failures"
    has "first: the cases under rounding nearest: crashed (#UD at 0x"
    has "FRNDINT double: conforms"
    boot 1 "count=0 known=bochs-2.7 assume=sse3"
    has "FISTTP m64 extended: does not conform"
    # TAP with both delivery paths last.
    boot 0 "count=0 format=tap known=bochs-2.7"
    matches '^ok [0-9]+ - x87 exception delivery, FERR#/IRQ13 \(CR0\.NE clear, IRQ13 masked at the FWAIT\)'
    lacks ", booted: "
    if command -v prove >/dev/null; then
      prove --exec cat "$work/serial" >"$work/prove" 2>&1 || fail "prove fails the TAP: $(tail -n 3 "$work/prove")"
    fi
    # A CPU with SSE3: FISTTP probed, and it conforms.
    BOCHS_CPU=core2_penryn_t9600 boot 0 "count=1000" "$known"
    has "FISTTP m64 extended: conforms"
    lacks "not probed" ;;
esac

# The command line's errors.
boot 2 "count=12x"
has "roundbench-unit: not a number in 'count=12x'"
boot 2 "colour=blue"
has "roundbench-unit: 'colour=blue' on the command line"
boot 2 "inject=crash:fistp-m99:double"
has "'inject=crash:fistp-m99:double': no such operation or width"
boot 2 "known=nowhere"
has "known=nowhere: no known failures of that name in the image (it holds "
printf 'FISTP m64 double missing-DE\nFISTP m99 double C1\n' >"$work/bad.known-failures"
boot 2 "count=0" "$work/bad.known-failures"
has "module 1:2:"

(( failures == 0 ))
