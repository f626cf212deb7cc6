# The timed spans of the six benchmark runs, x86-64 System V.
#
#   void Timed<Width>[RTL]Run(TTimedRecord* record, TClockFunction clock)
#
# Each routine sets I1 := 1, I2 := 2 and its test values to the start constant, reads the clock
# into T1, sweeps, reads the clock into T2 and stores the step count; the C++ side forms the
# figure and the guard quotient afterwards. Between the two clock calls there is nothing but the
# sweeps. The record layout is TTimedRecord's (benchmark.cpp).
#
# One step: the loop test (X loaded exactly, compared with the Single limit, strictly below),
# the two conversions, each result stored to memory, X := X * factor on the x87 under the loaded
# control word (rounded to the precision control's width, then stored to X's width), and a step
# count kept in a register off the chain through X.
#
# Candidates are C functions called through their slot, read at every call: the x87 register
# stack is empty and rsp 16-byte aligned at each call, and nothing is kept in caller-saved
# registers across one. ReferenceRound takes its value in st(0), so the reference runs load X
# (and change its sign) on the x87 stack and call it directly.
#
# Registers: rbx record, r12 clock, r13 step count, r14 current test value, r15 end of values.
# Frame below the six saved registers (rsp aligned to 16):
#     0(%rsp)   16 bytes   the Extended argument of a candidate call
#    16(%rsp)    8 bytes   -X, the second argument of a Double or Single candidate call
#    32(%rsp)  112 bytes   the test values, 16 bytes apart (one for Double and Single)

        .set    REC_I1, 0
        .set    REC_I2, 8
        .set    REC_T1, 16
        .set    REC_T2, 24
        .set    REC_STEPS, 32

        .set    ARG, 0
        .set    NEGX, 16
        .set    VALUES, 32
        .set    VALUE_SIZE, 16
        .set    EXTENDED_VALUES, 7
        .set    FRAME, 152          # 6 pushes + return address = 56; 56 + 152 = 13 * 16

        .section .rodata
        .p2align 2
StartValue:     .float  1e-35
StepFactor:     .float  1.000005
LimitValue:     .float  1e17

        .text

.macro RUN_BEGIN name
        .globl  \name
        .hidden \name
        .type   \name, @function
        .p2align 4
\name:
        .cfi_startproc
        pushq   %rbp
        .cfi_def_cfa_offset 16
        .cfi_offset %rbp, -16
        movq    %rsp, %rbp
        .cfi_def_cfa_register %rbp
        pushq   %rbx
        .cfi_offset %rbx, -24
        pushq   %r12
        .cfi_offset %r12, -32
        pushq   %r13
        .cfi_offset %r13, -40
        pushq   %r14
        .cfi_offset %r14, -48
        pushq   %r15
        .cfi_offset %r15, -56
        subq    $FRAME, %rsp
        movq    %rdi, %rbx
        movq    %rsi, %r12
        movq    $1, REC_I1(%rbx)
        movq    $2, REC_I2(%rbx)
        xorl    %r13d, %r13d
.endm

.macro RUN_END name
        movq    %r13, REC_STEPS(%rbx)
        leaq    -40(%rbp), %rsp
        popq    %r15
        .cfi_restore %r15
        popq    %r14
        .cfi_restore %r14
        popq    %r13
        .cfi_restore %r13
        popq    %r12
        .cfi_restore %r12
        popq    %rbx
        .cfi_restore %rbx
        popq    %rbp
        .cfi_restore %rbp
        .cfi_def_cfa %rsp, 8
        ret
        .cfi_endproc
        .size   \name, . - \name
.endm

# T1 or T2 := the clock (a C function returning the reading in xmm0).
.macro READ_CLOCK field
        call    *%r12
        movsd   %xmm0, \field(%rbx)
.endm

# Every test value := the start constant, widened exactly by the load.
.macro SET_VALUES store, count
        leaq    VALUES(%rsp), %r14
        leaq    VALUES + \count * VALUE_SIZE(%rsp), %r15
1:      flds    StartValue(%rip)
        \store  (%r14)
        addq    $VALUE_SIZE, %r14
        cmpq    %r15, %r14
        jb      1b
.endm

# Jump to `step` while the value at (%r14), loaded exactly, lies below the limit.
.macro WHILE_BELOW_LIMIT load, step
        flds    LimitValue(%rip)
        \load   (%r14)
        fcomip  %st(1), %st
        fstp    %st(0)
        jb      \step
.endm

# X := X * factor, rounded under the loaded control word, stored at X's width; one step more.
.macro NEXT_VALUE load, store
        \load   (%r14)
        fmuls   StepFactor(%rip)
        \store  (%r14)
        incq    %r13
.endm

# The Extended argument area := X, copied at its width (ten bytes).
.macro COPY_EXTENDED_ARGUMENT
        movq    (%r14), %rax
        movq    %rax, ARG(%rsp)
        movzwl  8(%r14), %eax
        movw    %ax, ARG+8(%rsp)
.endm

# Seven sweeps over the values at VALUES; `body` is one step's conversions.
.macro EXTENDED_SWEEPS body
        SET_VALUES fstpt, EXTENDED_VALUES
        READ_CLOCK REC_T1
        leaq    VALUES(%rsp), %r14
2:      jmp     4f
3:      \body
        NEXT_VALUE fldt, fstpt
4:      WHILE_BELOW_LIMIT fldt, 3b
        addq    $VALUE_SIZE, %r14
        cmpq    %r15, %r14
        jb      2b
        READ_CLOCK REC_T2
.endm

# One sweep over the value at VALUES.
.macro SINGLE_VALUE_SWEEP load, store, body
        SET_VALUES \store, 1
        READ_CLOCK REC_T1
        leaq    VALUES(%rsp), %r14
        jmp     4f
3:      \body
        NEXT_VALUE \load, \store
4:      WHILE_BELOW_LIMIT \load, 3b
        READ_CLOCK REC_T2
.endm

# ---- Extended ---------------------------------------------------------------------------------

.macro EXTENDED_CANDIDATE_STEP
        COPY_EXTENDED_ARGUMENT
        call    *RoundExtendedFunction(%rip)
        movq    %rax, REC_I1(%rbx)
        COPY_EXTENDED_ARGUMENT
        call    *RoundExtendedFunction(%rip)
        movq    %rax, REC_I2(%rbx)
.endm

.macro EXTENDED_REFERENCE_STEP
        fldt    (%r14)
        call    ReferenceRound
        movq    %rax, REC_I1(%rbx)
        fldt    (%r14)
        call    ReferenceRound
        movq    %rax, REC_I2(%rbx)
.endm

RUN_BEGIN TimedExtendedRun
        EXTENDED_SWEEPS EXTENDED_CANDIDATE_STEP
RUN_END TimedExtendedRun

RUN_BEGIN TimedExtendedRTLRun
        EXTENDED_SWEEPS EXTENDED_REFERENCE_STEP
RUN_END TimedExtendedRTLRun

# ---- Double and Single: I1 := F(X), I2 := F(-X) ----------------------------------------------

.macro SIGNED_CANDIDATE_STEP load, store, move, slot
        \move   (%r14), %xmm0
        call    *\slot(%rip)
        movq    %rax, REC_I1(%rbx)
        \load   (%r14)
        fchs
        \store  NEGX(%rsp)
        \move   NEGX(%rsp), %xmm0
        call    *\slot(%rip)
        movq    %rax, REC_I2(%rbx)
.endm

.macro SIGNED_REFERENCE_STEP load
        \load   (%r14)
        call    ReferenceRound
        movq    %rax, REC_I1(%rbx)
        \load   (%r14)
        fchs
        call    ReferenceRound
        movq    %rax, REC_I2(%rbx)
.endm

.macro DOUBLE_CANDIDATE_STEP
        SIGNED_CANDIDATE_STEP fldl, fstpl, movsd, RoundDoubleFunction
.endm
.macro DOUBLE_REFERENCE_STEP
        SIGNED_REFERENCE_STEP fldl
.endm
.macro SINGLE_CANDIDATE_STEP
        SIGNED_CANDIDATE_STEP flds, fstps, movss, RoundSingleFunction
.endm
.macro SINGLE_REFERENCE_STEP
        SIGNED_REFERENCE_STEP flds
.endm

RUN_BEGIN TimedDoubleRun
        SINGLE_VALUE_SWEEP fldl, fstpl, DOUBLE_CANDIDATE_STEP
RUN_END TimedDoubleRun

RUN_BEGIN TimedDoubleRTLRun
        SINGLE_VALUE_SWEEP fldl, fstpl, DOUBLE_REFERENCE_STEP
RUN_END TimedDoubleRTLRun

RUN_BEGIN TimedSingleRun
        SINGLE_VALUE_SWEEP flds, fstps, SINGLE_CANDIDATE_STEP
RUN_END TimedSingleRun

RUN_BEGIN TimedSingleRTLRun
        SINGLE_VALUE_SWEEP flds, fstps, SINGLE_REFERENCE_STEP
RUN_END TimedSingleRTLRun

        .section .note.GNU-stack, "", @progbits
