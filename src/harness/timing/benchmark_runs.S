# The timed spans of the six benchmark runs, x86-64 System V.
#
#   void Timed<Width>[RTL]Run(TTimedRecord* record, double (*clock)())
#
# Each routine sets I1 := 1, I2 := 2 and its test values to the start constant, reads the clock
# into T1, sweeps, reads the clock into T2 and stores the step count; the C++ side forms the
# figure and the guard quotient afterwards. Between the two clock calls there is nothing but the
# sweeps (benchmark_sweeps.inc). The record layout is TTimedRecord's (benchmark.cpp); r12 holds
# the clock.

#include "harness/timing/benchmark_sweeps.inc"
#include "core/unit_watch.inc"

        .set    REC_T1, 16
        .set    REC_T2, 24
        .set    REC_WATCH, 40
        .set    REC_CHANGED, 48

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

# ---- the checked candidate runs ------------------------------------------------------------
#
# Timed<Width>CheckedRun: the candidate run of its width for a routine from outside the program.
# After every call the control word is compared with the one loaded at the start, and after the
# sweeps the whole unit (unit_watch.inc); at a change the run stops and sets REC_CHANGED. Values
# left on the register stack overflow it within eight calls; the fault that raises, unmasked,
# reaches the SIGFPE handler, whose masking of the exceptions the next check sees. An unordered
# loop test ends a sweep too, so that a run ends whatever the routine leaves behind.

.macro CHECKED_CALL
        WATCH_CONTROL_WORD REC_WATCH, 9f
.endm
.macro EXTENDED_CHECKED_STEP
        EXTENDED_CANDIDATE_STEP CHECKED_CALL
.endm
.macro DOUBLE_CHECKED_STEP
        SIGNED_CANDIDATE_STEP fldl, fstpl, movsd, RoundDoubleFunction, CHECKED_CALL
.endm
.macro SINGLE_CHECKED_STEP
        SIGNED_CANDIDATE_STEP flds, fstps, movss, RoundSingleFunction, CHECKED_CALL
.endm

# The sweeps are `sweeps` with its arguments; label 9 is where a change lands.
.macro CHECKED_RUN name, sweeps:vararg
RUN_BEGIN \name
        WATCH_START REC_WATCH
        \sweeps
        WATCH_CALL REC_WATCH, 9f
        jmp     8f
9:      movl    $1, REC_CHANGED(%rbx)
8:
RUN_END \name
.endm

CHECKED_RUN TimedExtendedCheckedRun, EXTENDED_SWEEPS EXTENDED_CHECKED_STEP, CLOCK_T1, CLOCK_T2, WHILE_ORDERED_BELOW_LIMIT
CHECKED_RUN TimedDoubleCheckedRun, SINGLE_VALUE_SWEEP fldl, fstpl, DOUBLE_CHECKED_STEP, CLOCK_T1, CLOCK_T2, WHILE_ORDERED_BELOW_LIMIT
CHECKED_RUN TimedSingleCheckedRun, SINGLE_VALUE_SWEEP flds, fstps, SINGLE_CHECKED_STEP, CLOCK_T1, CLOCK_T2, WHILE_ORDERED_BELOW_LIMIT

        .section .note.GNU-stack, "", @progbits
