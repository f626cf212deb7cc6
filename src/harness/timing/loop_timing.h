// The measured loops behind the command line's repeated benchmarks: the window's sweep, a
// baseline with the same X chain and no conversion, and a fixed-argument loop, each timed with
// the steady clock and the TSC. The window's figures do not come from here (benchmark.h).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "harness/sweeps/validation.h"

// The value every step of a fixed-argument loop converts (and its negation, for Double and
// Single), stored at the loop's width; the loops' own copy lives in measured_runs.S.
inline constexpr float FixedArgument = 1234.5678f;

// One timed loop.
struct TLoopSpan {
  std::int64_t ticks;        // TSC ticks between the fenced readings
  std::int64_t nanoseconds;  // steady-clock nanoseconds around them
  std::int64_t steps;        // loop steps made
  std::int64_t conversions;  // two per step, none in a baseline
  std::int64_t i1;           // the results of the last step's two conversions (1 and 2 in a
  std::int64_t i2;           // baseline, which converts nothing)
};

// True when the processor has RDTSCP, which every measured loop uses.
bool HasRdtscp();

// The window's sweep of `width` through the installed candidate, or the reference rounding when
// `reference`, under the loaded control word. Throw TWorkbenchError without RDTSCP.
TLoopSpan MeasureSweep(TSweepWidth width, bool reference);
// The same sweep with no conversion: the loop test, the step and the store of X only.
TLoopSpan MeasureBaseline(TSweepWidth width);
// `steps` steps of the sweep's two conversions on FixedArgument (X twice for Extended, X and -X
// otherwise), with no chain through X.
TLoopSpan MeasureFixedArgument(TSweepWidth width, bool reference, std::int64_t steps);

// The copies of a short trial's loops in the program: a ranking runs each target on copies of its
// own, so that no call site of a candidate's loop calls two routines (measured_runs.S says why).
inline constexpr int LoopCopies = 12;

// One measurement of a converter: the sweep, its baseline right after it, and the
// fixed-argument loop with as many steps as the sweep.
struct TConversionCost {
  TLoopSpan sweep;
  TLoopSpan baseline;
  TLoopSpan fixed;

  // The sweep's cost per conversion less its loop's own cost.
  double Nanoseconds() const;
  double Ticks() const;
  // The fixed-argument loop's cost per conversion.
  double FixedNanoseconds() const;
  double FixedTicks() const;
};
// The fixed-argument loop on copy `copy` of the loops (LoopCopies below): one of its own for each
// target that a run compares, as a ranking's trials have.
TConversionCost MeasureConversionCost(TSweepWidth width, bool reference, int copy = 0);

// Where a run of short trials stands in the sweep: X at the sweep's width (its bytes), or the
// start, before the first stretch and after one that reached the limit.
struct TSweepPosition {
  std::array<std::uint8_t, 16> x{};
  bool atStart = true;
};

// A short trial on copy `copy` (0 to LoopCopies - 1) of the loops: a stretch of at most `steps`
// steps of the sweep from `from`, its baseline over the same stretch right after it, and the
// fixed-argument loop with as many steps in all: on each of `fixedCopies` in turn (on `copy` where
// it is empty), an equal share of the steps each, of which the cheapest per step is kept. A copy
// of the loop can fall into a state of its own for the rest of the process, a quarter dearer
// than the others (docs/timing.md); the cheapest of several is the routine's cost where its
// placement does not add to it. `next` is where the stretch ended: the start again when it
// reached the limit (then sweep.steps < steps).
TConversionCost MeasureShortTrial(TSweepWidth width, bool reference, std::int64_t steps, const TSweepPosition& from,
                                  TSweepPosition& next, int copy = 0, const std::vector<int>& fixedCopies = {});
