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
#   40  the unit watch of the checked loops (TUnitWatch, unit_watch.inc)
# The return value is 0 when every value agreed, 1 for a disagreement at X, 2 at -X, and in the
# checked loops 3 when a candidate call changed the unit.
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
        .set    STATE_WATCH, 40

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

#include "harness/sweeps/saved_frame.inc"
#include "harness/sweeps/sweep_pieces.inc"
#include "core/unit_watch.inc"

# ---- the sweep loop -------------------------------------------------------------------------

# SweepLoop<width><kind>, or with `checked` SweepLoopChecked<width><kind>, which also checks the
# unit after every candidate call (unit_watch.inc) and returns 3 at the first change.
.macro SWEEP width, kind, checked=
        .ifb \checked
          SWEEP_LOOP \width, \kind, SweepLoop\width\kind
        .else
          SWEEP_LOOP \width, \kind, SweepLoopChecked\width\kind, checked
        .endif
.endm

# After a candidate call: nothing, or the unit check.
.macro AFTER_CANDIDATE name, checked
  .ifnb \checked
        WATCH_CALL STATE_WATCH, .L\name\()Changed
  .endif
.endm

.macro SWEEP_LOOP width, kind, name, checked
        .globl  \name
        .type   \name, @function
        .p2align 4
\name:
        .cfi_startproc
        # 16 bytes for the candidate's argument; rsp is 16-byte aligned from here on.
        OPEN_FRAME 16, %rbx, %r12, %r13
        movq    %rdi, %rbx
  .ifnb \checked
        WATCH_START STATE_WATCH
  .endif
        xorl    %r13d, %r13d
        START_X \width, \kind
        jmp     .L\name\()Test

        .p2align 4
.L\name\()Loop:
        # st(0) = X, loaded by the loop test.
        incq    %r13
        call    ReferenceRound
        movq    %rax, %r12
        ARGUMENT_X \width
        call    *Round\width\()Function(%rip)
        AFTER_CANDIDATE \name, \checked
        cmpq    %rax, %r12
        jne     .L\name\()DifferAtX

        LOAD_X  \width
        fchs
        STORE_NEGATION \width
        call    ReferenceRound
        movq    %rax, %r12
        ARGUMENT_NEGATION \width
        call    *Round\width\()Function(%rip)
        AFTER_CANDIDATE \name, \checked
        cmpq    %rax, %r12
        jne     .L\name\()DifferAtNegation

        STEP    \width, \kind
.L\name\()Test:
        WHILE_BELOW_LIMIT \width, \kind, .L\name\()Loop

        fstp    %st(0)
        xorl    %eax, %eax
        jmp     .L\name\()Return
.L\name\()DifferAtX:
        movq    %rax, STATE_CANDIDATE(%rbx)
        movq    %r12, STATE_REFERENCE(%rbx)
        movl    $1, %eax
        jmp     .L\name\()Return
.L\name\()DifferAtNegation:
        movq    %rax, STATE_CANDIDATE(%rbx)
        movq    %r12, STATE_REFERENCE(%rbx)
        movl    $2, %eax
  .ifnb \checked
        jmp     .L\name\()Return
.L\name\()Changed:
        movl    $3, %eax
  .endif
.L\name\()Return:
        movq    %r13, STATE_COUNT(%rbx)
        CLOSE_FRAME 16, %rbx, %r12, %r13
        ret
        .cfi_endproc
        .size   \name, . - \name
.endm

.irp checked, , checked
        SWEEP   Extended, Geometric, \checked
        SWEEP   Extended, Integers, \checked
        SWEEP   Double, Geometric, \checked
        SWEEP   Double, Integers, \checked
        SWEEP   Single, Geometric, \checked
        SWEEP   Single, Integers, \checked
.endr

        .section .note.GNU-stack, "", @progbits
