# Baselines for bench_runs: the least code that does one benchmark run's step work, with no
# clock, record or step count. Everything lives in the routine's own frame:
#     0(%rsp)  the Extended argument      16(%rsp)  -X       24(%rsp)  I1     32(%rsp)  I2
#    48(%rsp)  the test values, 16 bytes apart
# The loop per step matches the run's: test X against the limit, two conversions with their
# stores, (sign change,) X := X * factor.

        .section .rodata
        .p2align 2
BaseStart:      .float  1e-35
BaseFactor:     .float  1.000005
BaseLimit:      .float  1e17

        .text

#include "harness/sweeps/saved_frame.inc"

.macro BASE_BEGIN name
        .globl  \name
        .type   \name, @function
        .p2align 4
\name:
        .cfi_startproc
        OPEN_FRAME 176, %rbx
        leaq    48(%rsp), %rbx
.endm

.macro BASE_END name
        CLOSE_FRAME 176, %rbx
        ret
        .cfi_endproc
        .size   \name, . - \name
.endm

.macro BASE_SWEEP load, store, body
        flds    BaseStart(%rip)
        \store  (%rbx)
        jmp     2f
1:      \body
        \load   (%rbx)
        fmuls   BaseFactor(%rip)
        \store  (%rbx)
2:      flds    BaseLimit(%rip)
        \load   (%rbx)
        fcomip  %st(1), %st
        fstp    %st(0)
        jb      1b
.endm

.macro BASE_EXTENDED_ARGUMENT
        movq    (%rbx), %rax
        movq    %rax, (%rsp)
        movzwl  8(%rbx), %eax
        movw    %ax, 8(%rsp)
.endm

.macro BASE_EXTENDED_CANDIDATE
        BASE_EXTENDED_ARGUMENT
        call    *RoundExtendedFunction(%rip)
        movq    %rax, 24(%rsp)
        BASE_EXTENDED_ARGUMENT
        call    *RoundExtendedFunction(%rip)
        movq    %rax, 32(%rsp)
.endm

.macro BASE_EXTENDED_REFERENCE
        fldt    (%rbx)
        call    ReferenceRound
        movq    %rax, 24(%rsp)
        fldt    (%rbx)
        call    ReferenceRound
        movq    %rax, 32(%rsp)
.endm

.macro BASE_SIGNED_CANDIDATE load, store, move, slot
        \move   (%rbx), %xmm0
        call    *\slot(%rip)
        movq    %rax, 24(%rsp)
        \load   (%rbx)
        fchs
        \store  16(%rsp)
        \move   16(%rsp), %xmm0
        call    *\slot(%rip)
        movq    %rax, 32(%rsp)
.endm

.macro BASE_SIGNED_REFERENCE load
        \load   (%rbx)
        call    ReferenceRound
        movq    %rax, 24(%rsp)
        \load   (%rbx)
        fchs
        call    ReferenceRound
        movq    %rax, 32(%rsp)
.endm

.macro BASE_DOUBLE_CANDIDATE
        BASE_SIGNED_CANDIDATE fldl, fstpl, movsd, RoundDoubleFunction
.endm
.macro BASE_DOUBLE_REFERENCE
        BASE_SIGNED_REFERENCE fldl
.endm
.macro BASE_SINGLE_CANDIDATE
        BASE_SIGNED_CANDIDATE flds, fstps, movss, RoundSingleFunction
.endm
.macro BASE_SINGLE_REFERENCE
        BASE_SIGNED_REFERENCE flds
.endm

# Seven values in turn, each from the start to the limit.
.macro BASE_EXTENDED_SWEEPS body
        leaq    48+7*16(%rsp), %rax
        movq    %rax, 40(%rsp)
3:      BASE_SWEEP fldt, fstpt, \body
        addq    $16, %rbx
        cmpq    40(%rsp), %rbx
        jb      3b
.endm

BASE_BEGIN BaselineExtendedLoop
        BASE_EXTENDED_SWEEPS BASE_EXTENDED_CANDIDATE
BASE_END BaselineExtendedLoop

BASE_BEGIN BaselineExtendedRTLLoop
        BASE_EXTENDED_SWEEPS BASE_EXTENDED_REFERENCE
BASE_END BaselineExtendedRTLLoop

BASE_BEGIN BaselineDoubleLoop
        BASE_SWEEP fldl, fstpl, BASE_DOUBLE_CANDIDATE
BASE_END BaselineDoubleLoop

BASE_BEGIN BaselineDoubleRTLLoop
        BASE_SWEEP fldl, fstpl, BASE_DOUBLE_REFERENCE
BASE_END BaselineDoubleRTLLoop

BASE_BEGIN BaselineSingleLoop
        BASE_SWEEP flds, fstps, BASE_SINGLE_CANDIDATE
BASE_END BaselineSingleLoop

BASE_BEGIN BaselineSingleRTLLoop
        BASE_SWEEP flds, fstps, BASE_SINGLE_REFERENCE
BASE_END BaselineSingleRTLLoop

        .section .note.GNU-stack, "", @progbits
