# Deliberately wrong rounding routines, loaded by the tests as a shared object.
#
#   Round{Single,Double,Extended}Truncating  FISTTP: always toward zero, whatever the rounding
#                                            control. Out-of-range values, infinities and NaNs
#                                            still give the integer indefinite with the invalid flag.
#   RoundSingleZeroForNan                    0 for a NaN, without touching the x87 (no invalid flag).
#   RoundSingleQuietIndefinite               the integer indefinite for a NaN, but without the
#                                            invalid flag: only the flag tells it from the reference.
#   RoundSingleInvalidAtOne                  the right result everywhere, but at 1.0 it also raises
#                                            the invalid flag (0/0 on the x87, exception masked).
#   RoundDoubleInvalidAlways                 the right result, but every call also computes 0/0 on
#                                            the x87: a fault whenever the exception is unmasked.
#   RoundDoubleSaturating                    INT64_MAX or INT64_MIN, without the invalid flag, for
#                                            an infinity or a value out of the 64-bit range.
#   RoundDoubleFlushingSubnormals            0 for a subnormal, without touching the x87: wrong
#                                            under rounding up (positive) and down (negative).
#   RoundDoubleZeroForNan                    0 for a NaN, without touching the x87.
#   RoundDoubleClearingInvalid               the right result, but the flags cleared (FNCLEX)
#                                            after the store.
#   RoundExtendedThroughDouble               a value from 2^62 to below 2^63 (either sign) stored
#                                            as a Double first (FSTPL, under the rounding control),
#                                            then rounded: its low significand bits are lost.
#
# Routines that misbehave in the x87 unit or the process, each with the right result otherwise:
#   RoundSingleLeavesValue                   leaves its argument on the register stack every call.
#   RoundDoubleUnmasksAll                    loads a control word with every exception unmasked.
#   RoundSingleUnmasksAll                    the same, for a Single.
#   RoundSingleSetsTruncate                  rounds right, then sets the rounding control to
#                                            truncate and leaves it so.
#   RoundSingleSetsTruncateAtTwo             the same at 2.0 only.
#   RoundExtendedLeavesValueWhenTiny         leaves its argument on the register stack when its
#                                            magnitude is below 0xA88 * 2^-224 (about 1.0000078e-64):
#                                            the geometric sweep's first value and its negation, two
#                                            values in all, too few to overflow the stack.
#   RoundDoubleZero                          always 0, without touching the x87.
#   RoundSingleCrashes                       writes to address 0 (SIGSEGV).
#   RoundSingleAborts                        calls abort() (SIGABRT).
#   RoundSingleExits                         calls exit(3).
#   RoundSingleNeverReturns                  loops for ever.
# Every other value goes through FLD + FISTP as in a correct routine.

#include "candidate_pieces.inc"

        .text

.irp width, Single, Double, Extended
        TRUNCATING Round\width\()Truncating, \width
.endr

# Jumps to target when the float in xmm0 is a NaN: exponent all ones and
# a non-zero fraction, that is |bits| > 0x7F800000.
.macro JUMP_IF_NAN target
        movd    %xmm0, %eax
        andl    $0x7FFFFFFF, %eax
        cmpl    $0x7F800000, %eax
        ja      \target
.endm

FUNCTION RoundSingleZeroForNan
        JUMP_IF_NAN 1f
        ROUND_ARGUMENT Single
        ret
1:      xorl    %eax, %eax
        ret
END RoundSingleZeroForNan

FUNCTION RoundSingleQuietIndefinite
        JUMP_IF_NAN 1f
        ROUND_ARGUMENT Single
        ret
1:      movabsq $0x8000000000000000, %rax
        ret
END RoundSingleQuietIndefinite

FUNCTION RoundSingleInvalidAtOne
        ROUND_ARGUMENT Single
        movd    %xmm0, %ecx
        cmpl    $0x3F800000, %ecx
        jne     1f
        fldz
        fldz
        fdivrp
        fstp    %st(0)
1:      ret
END RoundSingleInvalidAtOne

FUNCTION RoundDoubleInvalidAlways
        ROUND_ARGUMENT Double
        fldz
        fldz
        fdivrp
        fstp    %st(0)
        ret
END RoundDoubleInvalidAlways

FUNCTION RoundSingleLeavesValue
        LOAD_ARGUMENT Single
        ROUND_ARGUMENT Single
        ret
END RoundSingleLeavesValue

FUNCTION RoundDoubleUnmasksAll
        fnstcw  -16(%rsp)
        andw    $0xFFC0, -16(%rsp)
        fldcw   -16(%rsp)
        ROUND_ARGUMENT Double
        ret
END RoundDoubleUnmasksAll

FUNCTION RoundSingleUnmasksAll
        fnstcw  -16(%rsp)
        andw    $0xFFC0, -16(%rsp)
        fldcw   -16(%rsp)
        ROUND_ARGUMENT Single
        ret
END RoundSingleUnmasksAll

FUNCTION RoundSingleSetsTruncate
        ROUND_ARGUMENT Single
        fnstcw  -16(%rsp)
        orw     $0x0C00, -16(%rsp)
        fldcw   -16(%rsp)
        ret
END RoundSingleSetsTruncate

FUNCTION RoundSingleSetsTruncateAtTwo
        ROUND_ARGUMENT Single
        movd    %xmm0, %ecx
        cmpl    $0x40000000, %ecx
        jne     1f
        fnstcw  -16(%rsp)
        orw     $0x0C00, -16(%rsp)
        fldcw   -16(%rsp)
1:      ret
END RoundSingleSetsTruncateAtTwo

FUNCTION RoundExtendedLeavesValueWhenTiny
        movzwl  16(%rsp), %eax
        andl    $0x7FFF, %eax
        cmpl    $0x3F2A, %eax
        jb      2f
        ja      1f
        movabsq $0xA880000000000000, %rcx
        cmpq    %rcx, 8(%rsp)
        jae     1f
2:      LOAD_ARGUMENT Extended
1:      ROUND_ARGUMENT Extended
        ret
END RoundExtendedLeavesValueWhenTiny

FUNCTION RoundDoubleZero
        xorl    %eax, %eax
        ret
END RoundDoubleZero

FUNCTION RoundSingleCrashes
        xorl    %eax, %eax
        movq    %rax, (%rax)
        ret
END RoundSingleCrashes

FUNCTION RoundSingleAborts
        subq    $8, %rsp
        .cfi_adjust_cfa_offset 8
        call    abort@PLT
END RoundSingleAborts

FUNCTION RoundSingleExits
        subq    $8, %rsp
        .cfi_adjust_cfa_offset 8
        movl    $3, %edi
        call    exit@PLT
END RoundSingleExits

FUNCTION RoundSingleNeverReturns
1:      jmp     1b
END RoundSingleNeverReturns
# Jumps to target when the double in xmm0 is a NaN: |bits| > 0x7FF0000000000000.
.macro JUMP_IF_DOUBLE_NAN target
        movq    %xmm0, %rax
        btrq    $63, %rax
        movabsq $0x7FF0000000000000, %rcx
        cmpq    %rcx, %rax
        ja      \target
.endm

FUNCTION RoundDoubleSaturating
        JUMP_IF_DOUBLE_NAN 1f
        movabsq $0x43E0000000000000, %rcx     # 2^63
        cmpq    %rcx, %rax
        jb      1f
        movq    %xmm0, %rdx
        testq   %rdx, %rdx
        jns     2f
        movabsq $0xC3E0000000000000, %rcx     # -2^63 is in range
        cmpq    %rcx, %rdx
        je      1f
        movabsq $0x8000000000000000, %rax
        ret
2:      movabsq $0x7FFFFFFFFFFFFFFF, %rax
        ret
1:      ROUND_ARGUMENT Double
        ret
END RoundDoubleSaturating

FUNCTION RoundDoubleFlushingSubnormals
        movq    %xmm0, %rax
        movabsq $0x7FF0000000000000, %rcx
        testq   %rcx, %rax
        jz      1f
        ROUND_ARGUMENT Double
        ret
1:      xorl    %eax, %eax
        ret
END RoundDoubleFlushingSubnormals

FUNCTION RoundDoubleZeroForNan
        JUMP_IF_DOUBLE_NAN 1f
        ROUND_ARGUMENT Double
        ret
1:      xorl    %eax, %eax
        ret
END RoundDoubleZeroForNan

FUNCTION RoundDoubleClearingInvalid
        ROUND_ARGUMENT Double
        fnclex
        ret
END RoundDoubleClearingInvalid

FUNCTION RoundExtendedThroughDouble
        movzwl  16(%rsp), %eax
        andl    $0x7FFF, %eax
        cmpl    $0x403D, %eax                 # the exponent of 2^62
        jne     1f
        fldt    8(%rsp)
        fstpl   -16(%rsp)
        fldl    -16(%rsp)
        fistpll -8(%rsp)
        movq    -8(%rsp), %rax
        ret
1:      ROUND_ARGUMENT Extended
        ret
END RoundExtendedThroughDouble

        .section .note.GNU-stack, "", @progbits
