# Faulty references with ReferenceRound's convention (value in st(0), popped; result in rax), for
# seeing a unit that does not round as the architecture defines reported as such.
#
#   ReferenceOffByOneAtTwoAndAHalf  FISTP, but 1 too large for exactly 2.5 (0x40200000), under
#                                   every rounding control.
#   ReferenceWithoutInvalidFlag     FISTP, then FNCLEX: the results are right, but an invalid store
#                                   leaves no invalid flag behind.
#
# Each also as a System V function of a Single (argument in xmm0), named with the prefix Single.

        .text

        .globl  ReferenceOffByOneAtTwoAndAHalf
        .type   ReferenceOffByOneAtTwoAndAHalf, @function
        .p2align 4
ReferenceOffByOneAtTwoAndAHalf:
        .cfi_startproc
        subq    $8, %rsp
        .cfi_adjust_cfa_offset 8
        flds    TwoAndAHalf(%rip)
        fucomip %st(1), %st             # ZF set and PF clear when the value is 2.5
        setz    %cl
        setnp   %dl
        andb    %dl, %cl
        fistpll (%rsp)
        fwait
        popq    %rax
        .cfi_adjust_cfa_offset -8
        movzbl  %cl, %ecx
        addq    %rcx, %rax
        ret
        .cfi_endproc
        .size   ReferenceOffByOneAtTwoAndAHalf, . - ReferenceOffByOneAtTwoAndAHalf

        .globl  ReferenceWithoutInvalidFlag
        .type   ReferenceWithoutInvalidFlag, @function
        .p2align 4
ReferenceWithoutInvalidFlag:
        .cfi_startproc
        subq    $8, %rsp
        .cfi_adjust_cfa_offset 8
        fistpll (%rsp)
        fnclex
        popq    %rax
        .cfi_adjust_cfa_offset -8
        ret
        .cfi_endproc
        .size   ReferenceWithoutInvalidFlag, . - ReferenceWithoutInvalidFlag

# A System V function of a Single that loads its argument and calls the reference given.
.macro SINGLE_FORM reference
        .globl  Single\reference
        .type   Single\reference, @function
        .p2align 4
Single\reference:
        .cfi_startproc
        subq    $8, %rsp
        .cfi_adjust_cfa_offset 8
        movss   %xmm0, (%rsp)
        flds    (%rsp)
        call    \reference
        addq    $8, %rsp
        .cfi_adjust_cfa_offset -8
        ret
        .cfi_endproc
        .size   Single\reference, . - Single\reference
.endm

        SINGLE_FORM ReferenceOffByOneAtTwoAndAHalf
        SINGLE_FORM ReferenceWithoutInvalidFlag

        .section .rodata
        .p2align 2
TwoAndAHalf:
        .float  2.5

        .section .note.GNU-stack, "", @progbits
