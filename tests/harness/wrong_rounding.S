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

        .section .note.GNU-stack, "", @progbits
