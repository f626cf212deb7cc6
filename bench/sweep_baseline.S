# The minimal loops the validation sweeps are timed against, x86-64 System V:
#
#   void SweepBaseline<Width>Geometric(void* x)   (x: 16 bytes for X at its width)
#
# Per value exactly what a sweep does to convert and step, from the same pieces: ReferenceRound
# and the slot's candidate on X, then on -X, then the step and the loop test. What is left out
# is what a sweep adds: comparing the results, counting the values, stopping at a disagreement.

        .text

#include "harness/sweeps/saved_frame.inc"
#include "harness/sweeps/sweep_pieces.inc"

.macro BASELINE width, kind
        .globl  SweepBaseline\width\kind
        .type   SweepBaseline\width\kind, @function
        .p2align 4
SweepBaseline\width\kind:
        .cfi_startproc
        OPEN_FRAME 16, %rbx
        movq    %rdi, %rbx
        START_X \width, \kind
        jmp     .L\width\kind\()Test

        .p2align 4
.L\width\kind\()Loop:
        call    ReferenceRound
        ARGUMENT_X \width
        call    *Round\width\()Function(%rip)
        LOAD_X  \width
        fchs
        STORE_NEGATION \width
        call    ReferenceRound
        ARGUMENT_NEGATION \width
        call    *Round\width\()Function(%rip)
        STEP    \width, \kind
.L\width\kind\()Test:
        WHILE_BELOW_LIMIT \width, \kind, .L\width\kind\()Loop

        fstp    %st(0)
        CLOSE_FRAME 16, %rbx
        ret
        .cfi_endproc
        .size   SweepBaseline\width\kind, . - SweepBaseline\width\kind
.endm

        BASELINE Extended, Geometric
        BASELINE Double, Geometric
        BASELINE Single, Geometric

        .section .note.GNU-stack, "", @progbits
