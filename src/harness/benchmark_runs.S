# The timed spans of the six benchmark runs, x86-64 System V.
#
#   void Timed<Width>[RTL]Run(TTimedRecord* record, TClockFunction clock)
#
# Each routine sets I1 := 1, I2 := 2 and its test values to the start constant, reads the clock
# into T1, sweeps, reads the clock into T2 and stores the step count; the C++ side forms the
# figure and the guard quotient afterwards. Between the two clock calls there is nothing but the
# sweeps (benchmark_sweeps.inc). The record layout is TTimedRecord's (benchmark.cpp); r12 holds
# the clock.

#include "benchmark_sweeps.inc"

        .set    REC_T1, 16
        .set    REC_T2, 24

# T1 or T2 := the clock (a C function returning the reading in xmm0).
.macro READ_CLOCK field
        call    *%r12
        movsd   %xmm0, \field(%rbx)
.endm
.macro CLOCK_T1
        READ_CLOCK REC_T1
.endm
.macro CLOCK_T2
        READ_CLOCK REC_T2
.endm

RUN_BEGIN TimedExtendedRun
        EXTENDED_SWEEPS EXTENDED_CANDIDATE_STEP, CLOCK_T1, CLOCK_T2
RUN_END TimedExtendedRun

RUN_BEGIN TimedExtendedRTLRun
        EXTENDED_SWEEPS EXTENDED_REFERENCE_STEP, CLOCK_T1, CLOCK_T2
RUN_END TimedExtendedRTLRun

RUN_BEGIN TimedDoubleRun
        SINGLE_VALUE_SWEEP fldl, fstpl, DOUBLE_CANDIDATE_STEP, CLOCK_T1, CLOCK_T2
RUN_END TimedDoubleRun

RUN_BEGIN TimedDoubleRTLRun
        SINGLE_VALUE_SWEEP fldl, fstpl, DOUBLE_REFERENCE_STEP, CLOCK_T1, CLOCK_T2
RUN_END TimedDoubleRTLRun

RUN_BEGIN TimedSingleRun
        SINGLE_VALUE_SWEEP flds, fstps, SINGLE_CANDIDATE_STEP, CLOCK_T1, CLOCK_T2
RUN_END TimedSingleRun

RUN_BEGIN TimedSingleRTLRun
        SINGLE_VALUE_SWEEP flds, fstps, SINGLE_REFERENCE_STEP, CLOCK_T1, CLOCK_T2
RUN_END TimedSingleRTLRun

        .section .note.GNU-stack, "", @progbits
