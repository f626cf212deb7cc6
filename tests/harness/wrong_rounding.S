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
# Every other value goes through FLD + FISTP as in a correct routine.

        .text

.macro FUNCTION name
        .globl  \name
        .type   \name, @function
\name:
.endm

FUNCTION RoundSingleTruncating
        movss   %xmm0, -4(%rsp)
        flds    -4(%rsp)
        fisttpll -16(%rsp)
        movq    -16(%rsp), %rax
        ret
        .size   RoundSingleTruncating, . - RoundSingleTruncating

FUNCTION RoundDoubleTruncating
        movsd   %xmm0, -8(%rsp)
        fldl    -8(%rsp)
        fisttpll -16(%rsp)
        movq    -16(%rsp), %rax
        ret
        .size   RoundDoubleTruncating, . - RoundDoubleTruncating

FUNCTION RoundExtendedTruncating
        fldt    8(%rsp)
        fisttpll -8(%rsp)
        movq    -8(%rsp), %rax
        ret
        .size   RoundExtendedTruncating, . - RoundExtendedTruncating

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
        movss   %xmm0, -4(%rsp)
        flds    -4(%rsp)
        fistpll -16(%rsp)
        movq    -16(%rsp), %rax
        ret
1:      xorl    %eax, %eax
        ret
        .size   RoundSingleZeroForNan, . - RoundSingleZeroForNan

FUNCTION RoundSingleQuietIndefinite
        JUMP_IF_NAN 1f
        movss   %xmm0, -4(%rsp)
        flds    -4(%rsp)
        fistpll -16(%rsp)
        movq    -16(%rsp), %rax
        ret
1:      movabsq $0x8000000000000000, %rax
        ret
        .size   RoundSingleQuietIndefinite, . - RoundSingleQuietIndefinite

FUNCTION RoundSingleInvalidAtOne
        movss   %xmm0, -4(%rsp)
        flds    -4(%rsp)
        fistpll -16(%rsp)
        movq    -16(%rsp), %rax
        cmpl    $0x3F800000, -4(%rsp)
        jne     1f
        fldz
        fldz
        fdivrp
        fstp    %st(0)
1:      ret
        .size   RoundSingleInvalidAtOne, . - RoundSingleInvalidAtOne

FUNCTION RoundDoubleInvalidAlways
        movsd   %xmm0, -8(%rsp)
        fldl    -8(%rsp)
        fistpll -16(%rsp)
        movq    -16(%rsp), %rax
        fldz
        fldz
        fdivrp
        fstp    %st(0)
        ret
        .size   RoundDoubleInvalidAlways, . - RoundDoubleInvalidAlways

        .section .note.GNU-stack, "", @progbits
