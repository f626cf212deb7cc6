# The probe of how the x87 reports an unmasked exception to the guest: FISTP m16 of 2^20 (too
# large: invalid operation) with the invalid-operation exception unmasked, then FWAIT. With
# CR0.NE set the FWAIT raises #MF; with it clear the x87 asserts FERR# and IRQ13 comes, when the
# board gets to it: the probe waits a while after the FWAIT with the exception still pending.
# void DeliveryProbe(void) (cdecl); DeliveryProbeWait is the FWAIT's address, DeliveryProbeEnd
# the end of the wait.

        .section .rodata
        .p2align 3
too_large:
        .double 1048576.0
unmasked_invalid:
        .word   0x137E                  # extended, nearest, IE unmasked

        .section .bss
        .p2align 2
destination:
        .skip   4

        .text
# The same store and FWAIT, returning at once with the exception left pending: with IRQ13 masked,
# the request FERR# makes waits in the interrupt controller (DeliveryProbeLatched).
        .globl  DeliveryProbeLatched
        .type   DeliveryProbeLatched, @function
DeliveryProbeLatched:
        fninit
        fldcw   unmasked_invalid
        fldl    too_large
        fistps  destination
        fwait
        ret
        .size   DeliveryProbeLatched, . - DeliveryProbeLatched

        .globl  DeliveryProbe
        .globl  DeliveryProbeWait
        .globl  DeliveryProbeEnd
        .type   DeliveryProbe, @function
DeliveryProbe:
        fninit
        fldcw   unmasked_invalid
        fldl    too_large
        fistps  destination
DeliveryProbeWait:
        fwait
        movl    $1000000, %ecx
1:      decl    %ecx
        jnz     1b
DeliveryProbeEnd:
        fninit
        ret
        .size   DeliveryProbe, . - DeliveryProbe

        .section .note.GNU-stack, "", @progbits
