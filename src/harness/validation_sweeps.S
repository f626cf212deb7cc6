# The six validation sweep loops, x86-64 System V.
#
#   unsigned SweepLoop<Width><Kind>(TSweepState* state)   (declared in validation.cpp)
#
# Each compares ReferenceRound with the candidate in its width's slot for every value X from the
# start value while X is below the limit, X before -X, the reference first, and stops at the
# first disagreement. Every step and every comparison runs on the x87 under the loaded control
# word, so a step is rounded to the precision control's width and then, by the store, to X's
# width, both with the rounding control; no SSE arithmetic is involved.
#
# TSweepState, shared with validation.cpp:
#    0  X at the sweep's width (10, 8 or 4 bytes used)
#   16  values tested (uint64), the disagreeing one included
#   24  reference result of the disagreement (int64)
#   32  candidate result of the disagreement (int64)
# The return value is 0 when every value agreed, 1 for a disagreement at X, 2 at -X.
#
# Registers: rbx holds the state, r12 the reference result, r13 the count. X stays in memory at
# its width: the loop test loads it, ReferenceRound receives that load, -X is formed by FCHS of a
# fresh load, and the candidate's argument is a copy at X's width (on the stack for Extended, in
# xmm0 for Double and Single). The x87 stack is empty at every candidate call, and rsp is 16-byte
# aligned at every call. ReferenceRound is not a C function: it takes its value in st(0) and uses
# the stack below rsp, which here holds nothing of ours.

        .set    STATE_COUNT, 16
        .set    STATE_REFERENCE, 24
        .set    STATE_CANDIDATE, 32

        .section .rodata
        .balign 16
# The value nearest 10^-64, at each width; Single starts at its smallest positive normal value,
# 2^-126, since a step from a subnormal Single can round back to the same value.
        .globl  SweepGeometricStartExtended
        .hidden SweepGeometricStartExtended
SweepGeometricStartExtended:
        .quad   0xA87FEA27A539E9A5
        .short  0x3F2A
        .balign 16
        .globl  SweepGeometricStartDouble
        .hidden SweepGeometricStartDouble
SweepGeometricStartDouble:
        .quad   0x32A50FFD44F4A73D
        .globl  SweepGeometricStartSingle
        .hidden SweepGeometricStartSingle
SweepGeometricStartSingle:
        .long   0x00800000
        .balign 16
# The Extended nearest 1.0001.
        .globl  SweepGeometricFactor
        .hidden SweepGeometricFactor
SweepGeometricFactor:
        .quad   0x800346DC5D638866
        .short  0x3FFF
        .balign 16
# 10^17 exactly, as an Extended.
        .globl  SweepGeometricLimit
        .hidden SweepGeometricLimit
SweepGeometricLimit:
        .quad   0xB1A2BC2EC5000000
        .short  0x4037
        .balign 4
# The integer step 1 and the integer limit 10000000, both Singles.
        .globl  SweepIntegerStep
        .hidden SweepIntegerStep
SweepIntegerStep:
        .long   0x3F800000
        .globl  SweepIntegerLimit
        .hidden SweepIntegerLimit
SweepIntegerLimit:
        .long   0x4B189680

        .text

#include "harness/saved_frame.inc"
#include "harness/sweep_pieces.inc"

# ---- the sweep loop -------------------------------------------------------------------------

.macro SWEEP width, kind
        .globl  SweepLoop\width\kind
        .type   SweepLoop\width\kind, @function
        .p2align 4
SweepLoop\width\kind:
        .cfi_startproc
        # 16 bytes for the candidate's argument; rsp is 16-byte aligned from here on.
        OPEN_FRAME 16, %rbx, %r12, %r13
        movq    %rdi, %rbx
        xorl    %r13d, %r13d
        START_X \width, \kind
        jmp     .L\width\kind\()Test

        .p2align 4
.L\width\kind\()Loop:
        # st(0) = X, loaded by the loop test.
        incq    %r13
        call    ReferenceRound
        movq    %rax, %r12
        ARGUMENT_X \width
        call    *Round\width\()Function(%rip)
        cmpq    %rax, %r12
        jne     .L\width\kind\()DifferAtX

        LOAD_X  \width
        fchs
        STORE_NEGATION \width
        call    ReferenceRound
        movq    %rax, %r12
        ARGUMENT_NEGATION \width
        call    *Round\width\()Function(%rip)
        cmpq    %rax, %r12
        jne     .L\width\kind\()DifferAtNegation

        STEP    \width, \kind
.L\width\kind\()Test:
        WHILE_BELOW_LIMIT \width, \kind, .L\width\kind\()Loop

        fstp    %st(0)
        xorl    %eax, %eax
        jmp     .L\width\kind\()Return
.L\width\kind\()DifferAtX:
        movq    %rax, STATE_CANDIDATE(%rbx)
        movq    %r12, STATE_REFERENCE(%rbx)
        movl    $1, %eax
        jmp     .L\width\kind\()Return
.L\width\kind\()DifferAtNegation:
        movq    %rax, STATE_CANDIDATE(%rbx)
        movq    %r12, STATE_REFERENCE(%rbx)
        movl    $2, %eax
.L\width\kind\()Return:
        movq    %r13, STATE_COUNT(%rbx)
        CLOSE_FRAME 16, %rbx, %r12, %r13
        ret
        .cfi_endproc
        .size   SweepLoop\width\kind, . - SweepLoop\width\kind
.endm

        SWEEP   Extended, Geometric
        SWEEP   Extended, Integers
        SWEEP   Double, Geometric
        SWEEP   Double, Integers
        SWEEP   Single, Geometric
        SWEEP   Single, Integers

        .section .note.GNU-stack, "", @progbits
