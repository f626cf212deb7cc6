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
#
# Routines that misbehave in the x87 unit or the process, each with the right result otherwise:
#   RoundSingleLeavesValue                   leaves its argument on the register stack every call.
#   RoundDoubleUnmasksAll                    loads a control word with every exception unmasked.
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

        .section .note.GNU-stack, "", @progbits
