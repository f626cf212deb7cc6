# The measured loops of the command line's repeated benchmarks, x86-64 System V.
#
#   void Measured<Width>[RTL]Run(TLoopRecord* record)          the window's sweep
#   void Baseline<Width>Run(TLoopRecord* record)               the same sweep, no conversion
#   void Fixed<Width>[RTL]Run(TLoopRecord* record, int64 steps) fixed argument, no sweep
#   void Stretch<Width>[RTL]Run(TLoopRecord* record, int64 steps)  a stretch of the sweep
#   void StretchBaseline<Width>Run(TLoopRecord* record, int64 steps)  the same, no conversion
#
# The sweeps are the window's (benchmark_sweeps.inc) with its conversions; the baseline keeps
# the X chain of the sweep (loop test, X := X * factor, the store of X) and drops everything a
# conversion adds, so the difference of the two is what the conversions cost inside the sweep.
# A stretch is at most `steps` steps of one sweep (one value, for Extended too: its seven sweeps
# are the same) from the X in the record, or from the start constant when the record says so,
# ending early at the limit; X after the last step goes back to the record, so that the next
# stretch continues the sweep. The short trials of a ranking are made of stretches.
# The fixed-argument loop converts one value (and its negation, for Double and Single) `steps`
# times with no chain through X: its results depend on nothing but the value, so it measures
# throughput rather than cost inside a dependent sweep.
#
# Each span is read with the steady clock (MonotonicNanoseconds, loop_timing.cpp) and the TSC.
# The first TSC reading is fenced on both sides (LFENCE; RDTSC; LFENCE): everything before it
# has executed and nothing of the loop starts early. The last one is RDTSCP, which waits for the
# loop's instructions to execute, followed by LFENCE so that nothing after it starts before it.
# The steady clock is read outside the two TSC readings.
#
# The record layout is TLoopRecord's (loop_timing.cpp); r12 holds the step count of a fixed loop
# or a stretch.

#include "harness/timing/benchmark_sweeps.inc"

        .set    REC_TSC1, 16
        .set    REC_TSC2, 24
        .set    REC_NS1, 40
        .set    REC_NS2, 48
        .set    REC_X, 56
        .set    REC_FROM_START, 72

        .section .rodata
        .p2align 2
# Not a whole number and not a half: every rounding mode gives its own result.
FixedValue:     .float  1234.5678

        .text

.macro MARK_START
        call    MonotonicNanoseconds
        movq    %rax, REC_NS1(%rbx)
        lfence
        rdtsc
        lfence
        shlq    $32, %rdx
        orq     %rdx, %rax
        movq    %rax, REC_TSC1(%rbx)
.endm

.macro MARK_END
        rdtscp
        lfence
        shlq    $32, %rdx
        orq     %rdx, %rax
        movq    %rax, REC_TSC2(%rbx)
        call    MonotonicNanoseconds
        movq    %rax, REC_NS2(%rbx)
.endm

.macro NO_CONVERSION
.endm

# ---- The window's sweeps ----------------------------------------------------------------------

RUN_BEGIN MeasuredExtendedRun
        EXTENDED_SWEEPS EXTENDED_CANDIDATE_STEP, MARK_START, MARK_END
RUN_END MeasuredExtendedRun

RUN_BEGIN MeasuredExtendedRTLRun
        EXTENDED_SWEEPS EXTENDED_REFERENCE_STEP, MARK_START, MARK_END
RUN_END MeasuredExtendedRTLRun

RUN_BEGIN MeasuredDoubleRun
        SINGLE_VALUE_SWEEP fldl, fstpl, DOUBLE_CANDIDATE_STEP, MARK_START, MARK_END
RUN_END MeasuredDoubleRun

RUN_BEGIN MeasuredDoubleRTLRun
        SINGLE_VALUE_SWEEP fldl, fstpl, DOUBLE_REFERENCE_STEP, MARK_START, MARK_END
RUN_END MeasuredDoubleRTLRun

RUN_BEGIN MeasuredSingleRun
        SINGLE_VALUE_SWEEP flds, fstps, SINGLE_CANDIDATE_STEP, MARK_START, MARK_END
RUN_END MeasuredSingleRun

RUN_BEGIN MeasuredSingleRTLRun
        SINGLE_VALUE_SWEEP flds, fstps, SINGLE_REFERENCE_STEP, MARK_START, MARK_END
RUN_END MeasuredSingleRTLRun

# ---- The baselines: the same X chain, no conversion -------------------------------------------

RUN_BEGIN BaselineExtendedRun
        EXTENDED_SWEEPS NO_CONVERSION, MARK_START, MARK_END
RUN_END BaselineExtendedRun

RUN_BEGIN BaselineDoubleRun
        SINGLE_VALUE_SWEEP fldl, fstpl, NO_CONVERSION, MARK_START, MARK_END
RUN_END BaselineDoubleRun

RUN_BEGIN BaselineSingleRun
        SINGLE_VALUE_SWEEP flds, fstps, NO_CONVERSION, MARK_START, MARK_END
RUN_END BaselineSingleRun

# ---- The fixed-argument loops -----------------------------------------------------------------
# X (and -X at NEGX) are stored once before the span at X's width; r14 points at X, so the
# Extended steps are the sweep's (the argument copied for every call, as the callee owns it).

# `steps` steps of `body`, counted in r13 up to r12.
.macro FIXED_STEPS body
        leaq    VALUES(%rsp), %r14
        MARK_START
        jmp     4f
3:      \body
        incq    %r13
4:      cmpq    %r12, %r13
        jb      3b
        MARK_END
.endm

.macro FIXED_VALUE store
        flds    FixedValue(%rip)
        \store  VALUES(%rsp)
.endm

.macro FIXED_VALUE_AND_NEGATION store
        FIXED_VALUE \store
        flds    FixedValue(%rip)
        fchs
        \store  NEGX(%rsp)
.endm

.macro FIXED_SIGNED_CANDIDATE_STEP move, slot
        \move   (%r14), %xmm0
        call    *\slot(%rip)
        movq    %rax, REC_I1(%rbx)
        \move   NEGX(%rsp), %xmm0
        call    *\slot(%rip)
        movq    %rax, REC_I2(%rbx)
.endm

.macro FIXED_SIGNED_REFERENCE_STEP load
        \load   (%r14)
        call    ReferenceRound
        movq    %rax, REC_I1(%rbx)
        \load   NEGX(%rsp)
        call    ReferenceRound
        movq    %rax, REC_I2(%rbx)
.endm

.macro FIXED_DOUBLE_CANDIDATE_STEP
        FIXED_SIGNED_CANDIDATE_STEP movsd, RoundDoubleFunction
.endm
.macro FIXED_DOUBLE_REFERENCE_STEP
        FIXED_SIGNED_REFERENCE_STEP fldl
.endm
.macro FIXED_SINGLE_CANDIDATE_STEP
        FIXED_SIGNED_CANDIDATE_STEP movss, RoundSingleFunction
.endm
.macro FIXED_SINGLE_REFERENCE_STEP
        FIXED_SIGNED_REFERENCE_STEP flds
.endm

RUN_BEGIN FixedExtendedRun
        FIXED_VALUE fstpt
        FIXED_STEPS EXTENDED_CANDIDATE_STEP
RUN_END FixedExtendedRun

RUN_BEGIN FixedExtendedRTLRun
        FIXED_VALUE fstpt
        FIXED_STEPS EXTENDED_REFERENCE_STEP
RUN_END FixedExtendedRTLRun

RUN_BEGIN FixedDoubleRun
        FIXED_VALUE_AND_NEGATION fstpl
        FIXED_STEPS FIXED_DOUBLE_CANDIDATE_STEP
RUN_END FixedDoubleRun

RUN_BEGIN FixedDoubleRTLRun
        FIXED_VALUE_AND_NEGATION fstpl
        FIXED_STEPS FIXED_DOUBLE_REFERENCE_STEP
RUN_END FixedDoubleRTLRun

RUN_BEGIN FixedSingleRun
        FIXED_VALUE_AND_NEGATION fstps
        FIXED_STEPS FIXED_SINGLE_CANDIDATE_STEP
RUN_END FixedSingleRun

RUN_BEGIN FixedSingleRTLRun
        FIXED_VALUE_AND_NEGATION fstps
        FIXED_STEPS FIXED_SINGLE_REFERENCE_STEP
RUN_END FixedSingleRTLRun

# ---- The stretches of the sweep ---------------------------------------------------------------

# X := the start constant, or the record's X (16 bytes, whatever the width); then up to `steps`
# steps of `body` with the sweep's loop test, and X back to the record.
.macro STRETCH load, store, body
        cmpq    $0, REC_FROM_START(%rbx)
        je      5f
        SET_VALUES \store, 1
        jmp     6f
5:      movq    REC_X(%rbx), %rax
        movq    %rax, VALUES(%rsp)
        movq    REC_X+8(%rbx), %rax
        movq    %rax, VALUES+8(%rsp)
6:      leaq    VALUES(%rsp), %r14
        MARK_START
        jmp     4f
3:      \body
        NEXT_VALUE \load, \store
4:      cmpq    %r12, %r13
        jae     7f
        WHILE_BELOW_LIMIT \load, 3b
7:      MARK_END
        movq    VALUES(%rsp), %rax
        movq    %rax, REC_X(%rbx)
        movq    VALUES+8(%rsp), %rax
        movq    %rax, REC_X+8(%rbx)
.endm

# A ranking gives every target copies of its own of the stretch, its baseline and the
# fixed-argument loop (LoopCopies of each, StretchDoubleRun0 ... StretchDoubleRun11, listed in
# the tables at the end), so that the candidates' call through their width's slot is a separate
# branch for every candidate: one call site that jumps to two routines in turn is predicted
# differently from one that always jumps to the same, and the fixed-argument loop of two
# candidates of a width that shared one cost each up to half as much again as it did alone (the
# figures are in docs/timing.md). The copies start at four different offsets within 64 bytes,
# so that a ranking that moves a target from copy to copy round by round samples the code's
# placement instead of hanging on one.
        .set    LOOP_COPIES, 12

.macro LOOP_COPY n
        .p2align 6
        .skip   16 * (\n % 4), 0x90
RUN_BEGIN StretchExtendedRun\n
        STRETCH fldt, fstpt, EXTENDED_CANDIDATE_STEP
RUN_END StretchExtendedRun\n
        .p2align 6
        .skip   16 * (\n % 4), 0x90
RUN_BEGIN StretchExtendedRTLRun\n
        STRETCH fldt, fstpt, EXTENDED_REFERENCE_STEP
RUN_END StretchExtendedRTLRun\n
        .p2align 6
        .skip   16 * (\n % 4), 0x90
RUN_BEGIN StretchDoubleRun\n
        STRETCH fldl, fstpl, DOUBLE_CANDIDATE_STEP
RUN_END StretchDoubleRun\n
        .p2align 6
        .skip   16 * (\n % 4), 0x90
RUN_BEGIN StretchDoubleRTLRun\n
        STRETCH fldl, fstpl, DOUBLE_REFERENCE_STEP
RUN_END StretchDoubleRTLRun\n
        .p2align 6
        .skip   16 * (\n % 4), 0x90
RUN_BEGIN StretchSingleRun\n
        STRETCH flds, fstps, SINGLE_CANDIDATE_STEP
RUN_END StretchSingleRun\n
        .p2align 6
        .skip   16 * (\n % 4), 0x90
RUN_BEGIN StretchSingleRTLRun\n
        STRETCH flds, fstps, SINGLE_REFERENCE_STEP
RUN_END StretchSingleRTLRun\n
        .p2align 6
        .skip   16 * (\n % 4), 0x90
RUN_BEGIN StretchBaselineExtendedRun\n
        STRETCH fldt, fstpt, NO_CONVERSION
RUN_END StretchBaselineExtendedRun\n
        .p2align 6
        .skip   16 * (\n % 4), 0x90
RUN_BEGIN StretchBaselineDoubleRun\n
        STRETCH fldl, fstpl, NO_CONVERSION
RUN_END StretchBaselineDoubleRun\n
        .p2align 6
        .skip   16 * (\n % 4), 0x90
RUN_BEGIN StretchBaselineSingleRun\n
        STRETCH flds, fstps, NO_CONVERSION
RUN_END StretchBaselineSingleRun\n
        .p2align 6
        .skip   16 * (\n % 4), 0x90
RUN_BEGIN FixedExtendedRun\n
        FIXED_VALUE fstpt
        FIXED_STEPS EXTENDED_CANDIDATE_STEP
RUN_END FixedExtendedRun\n
        .p2align 6
        .skip   16 * (\n % 4), 0x90
RUN_BEGIN FixedExtendedRTLRun\n
        FIXED_VALUE fstpt
        FIXED_STEPS EXTENDED_REFERENCE_STEP
RUN_END FixedExtendedRTLRun\n
        .p2align 6
        .skip   16 * (\n % 4), 0x90
RUN_BEGIN FixedDoubleRun\n
        FIXED_VALUE_AND_NEGATION fstpl
        FIXED_STEPS FIXED_DOUBLE_CANDIDATE_STEP
RUN_END FixedDoubleRun\n
        .p2align 6
        .skip   16 * (\n % 4), 0x90
RUN_BEGIN FixedDoubleRTLRun\n
        FIXED_VALUE_AND_NEGATION fstpl
        FIXED_STEPS FIXED_DOUBLE_REFERENCE_STEP
RUN_END FixedDoubleRTLRun\n
        .p2align 6
        .skip   16 * (\n % 4), 0x90
RUN_BEGIN FixedSingleRun\n
        FIXED_VALUE_AND_NEGATION fstps
        FIXED_STEPS FIXED_SINGLE_CANDIDATE_STEP
RUN_END FixedSingleRun\n
        .p2align 6
        .skip   16 * (\n % 4), 0x90
RUN_BEGIN FixedSingleRTLRun\n
        FIXED_VALUE_AND_NEGATION fstps
        FIXED_STEPS FIXED_SINGLE_REFERENCE_STEP
RUN_END FixedSingleRTLRun\n
.endm

        .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11
        LOOP_COPY \n
        .endr

# The tables of the copies, in the order of TLoopCopies (loop_timing.cpp): per width (Extended,
# Double, Single) the candidate's stretch, the reference's stretch, the baseline stretch, the
# candidate's fixed-argument loop and the reference's, LOOP_COPIES of each.
.macro COPY_TABLE loop
        .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11
        .quad   \loop\n
        .endr
.endm

        .section .data.rel.ro, "aw"
        .p2align 3
        .globl  LoopCopyTable
        .hidden LoopCopyTable
LoopCopyTable:
        .irp    width, Extended, Double, Single
        COPY_TABLE Stretch\width\()Run
        COPY_TABLE Stretch\width\()RTLRun
        COPY_TABLE StretchBaseline\width\()Run
        COPY_TABLE Fixed\width\()Run
        COPY_TABLE Fixed\width\()RTLRun
        .endr

        .section .note.GNU-stack, "", @progbits
