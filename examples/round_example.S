# Example rounding routines to load into roundbench-cli with --load PATH:SYMBOL:WIDTH.
#
# Each is a System V function: a float or double arrives in xmm0, a long double in memory just
# above the return address; the 64-bit result goes back in rax. The conversion itself is one x87
# FLD and one FISTP, which rounds under the rounding control loaded by the workbench. The value
# and the integer pass through the red zone below rsp, which no signal handler touches.

        .text

        .globl  RoundSingleExample
        .type   RoundSingleExample, @function
RoundSingleExample:
        movss   %xmm0, -4(%rsp)
        flds    -4(%rsp)
        fistpll -16(%rsp)
        movq    -16(%rsp), %rax
        ret
        .size   RoundSingleExample, . - RoundSingleExample

        .globl  RoundDoubleExample
        .type   RoundDoubleExample, @function
RoundDoubleExample:
        movsd   %xmm0, -8(%rsp)
        fldl    -8(%rsp)
        fistpll -16(%rsp)
        movq    -16(%rsp), %rax
        ret
        .size   RoundDoubleExample, . - RoundDoubleExample

        .globl  RoundExtendedExample
        .type   RoundExtendedExample, @function
RoundExtendedExample:
        fldt    8(%rsp)
        fistpll -8(%rsp)
        movq    -8(%rsp), %rax
        ret
        .size   RoundExtendedExample, . - RoundExtendedExample

        .section .note.GNU-stack, "", @progbits
