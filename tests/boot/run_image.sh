#!/bin/bash
# run_image.sh EMULATOR IMAGE SERIAL-FILE [COMMAND-LINE [KNOWN-FAILURES-FILE]]: boots the unit
# image under EMULATOR (qemu-i386, qemu-x86_64: the ELF with -kernel, TCG; bochs: a CD, IMAGE
# itself when it is one, else made from the ELF with the command line and module given) with
# COM1 written to SERIAL-FILE, and exits with the status the image printed last on COM1
# (0 conforms, 1 does not, 2 could not run); 90 when it printed none, 91 when qemu's own
# status does not match it; 77 (skipped) when the emulator is not installed. BOCHS_CPU names a
# CPU model of Bochs's (core2_penryn_t9600 has SSE3; its default has not), QEMU_CPU one of
# qemu's (-cpu).
set -u
emulator=${1:?usage: run_image.sh EMULATOR IMAGE SERIAL-FILE [COMMAND-LINE [KNOWN-FAILURES-FILE]]}
image=${2:?}
serial=${3:?}
line=${4:-}
known=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
make_iso=$here/../../src/boot/make_unit_iso.sh

need() {
  command -v "$1" >/dev/null || { echo "SKIP: $1 is not installed (Debian package $2)"; exit 77; }
}

# Printed by the image as its last line on COM1.
guest_status() {
  sed -n 's/^roundbench-unit: exit status \([0-9]\).*/\1/p' "$serial" | tail -n 1
}

rm -f "$serial"
case $emulator in
  qemu-i386 | qemu-x86_64)
    program=qemu-system-${emulator#qemu-}
    need "$program" qemu-system-x86
    args=(-kernel "$image" -append "$line" -display none -serial "file:$serial" -device isa-debug-exit
          -no-reboot -m 128 -accel tcg)
    [[ -n $known ]] && args+=(-initrd "$known")
    [[ -n ${QEMU_CPU:-} ]] && args+=(-cpu "$QEMU_CPU")
    timeout 600 "$program" "${args[@]}" </dev/null
    qemu_status=$?
    status=$(guest_status)
    [[ -z $status ]] && { echo "run_image.sh: $program ended with $qemu_status, the image printed no status"; exit 90; }
    if (( qemu_status != 2 * status + 1 )); then
      echo "run_image.sh: the image printed status $status, but $program ended with $qemu_status"
      exit 91
    fi
    exit "$status" ;;
  bochs)
    need bochs bochs
    need script bsdutils
    compgen -G '/usr/lib/*/bochs/plugins/libbx_term_gui.so*' >/dev/null ||
      { echo "SKIP: Bochs's term display is not installed (Debian package bochs-term)"; exit 77; }
    [[ -e /usr/share/bochs/BIOS-bochs-latest ]] || { echo "SKIP: Bochs's BIOS is not installed (Debian package bochsbios)"; exit 77; }
    [[ -e /usr/share/vgabios/vgabios.bin ]] || { echo "SKIP: the VGA BIOS is not installed (Debian package vgabios)"; exit 77; }
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    iso=$image
    if [[ $image != *.iso ]]; then
      need grub-mkrescue grub-pc-bin
      iso=$work/unit.iso
      "$make_iso" "$image" "$iso" "$line" "$known" || exit 92
    fi
    cat >"$work/bochsrc" <<CONFIG
megs: 128
romimage: file=/usr/share/bochs/BIOS-bochs-latest
vgaromimage: file=/usr/share/vgabios/vgabios.bin
ata0-master: type=cdrom, path=$iso, status=inserted
boot: cdrom
com1: enabled=1, mode=file, dev=$serial
display_library: term
log: $work/bochs.log
panic: action=fatal
error: action=report
info: action=ignore
debug: action=ignore
clock: sync=none, time0=local
CONFIG
    [[ -n ${BOCHS_CPU:-} ]] && echo "cpu: model=$BOCHS_CPU" >>"$work/bochsrc"
    # Debian's Bochs has its debugger built in: it waits for `c`. Its term display wants a terminal.
    echo c >"$work/commands"
    timeout 900 script -qfec "bochs -q -f $work/bochsrc -rc $work/commands" /dev/null >/dev/null 2>&1 </dev/null
    status=$(guest_status)
    [[ -z $status ]] && { echo "run_image.sh: Bochs ended, the image printed no status"; tail -n 5 "$work/bochs.log"; exit 90; }
    exit "$status" ;;
  *)
    echo "run_image.sh: no emulator $emulator (qemu-i386, qemu-x86_64, bochs)"
    exit 64 ;;
esac
