// One repetition of a benchmark target's timed run, as `benchmark` repeats it: the window's run
// timed with a steady clock around it and, when asked, the measured loops of its cost per
// conversion (loop_timing.h). A routine from outside the program is checked and runs in a child
// process of its own.
#pragma once

#include "harness/isolation/checked_fault.h"
#include "harness/timing/bench_targets.h"
#include "harness/timing/benchmark.h"
#include "harness/timing/loop_timing.h"

struct TTimedRun {
  TBenchmarkResult result;
  double nanosecondsPerConversion;
};

// As it travels back from a child process too.
struct TRepetition {
  TTimedRun run;
  bool timed;  // `cost` was measured
  TConversionCost cost;
  TCheckedFault fault;  // an x87 fault the SIGFPE handler caught during it
};

// A repetition. What ends the target's runs throws TRoutineFailure: the routine's change of the
// unit, why its child process gave no result, or the message of a run whose quotient has no value.
// `copy`: the copy of the fixed-argument loop it is timed on (loop_timing.h), one of its own for
// each target of a width.
TRepetition RunRepetition(const TBenchTarget& target, bool timed, int copy = 0);
