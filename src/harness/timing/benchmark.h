// The six timed benchmark runs, their clock and their figure.
//
// A run sweeps its test value(s) from 1e-35 to 1e17 by a factor of 1.000005, converting at
// every step through the installed candidate (the candidate runs) or the reference rounding
// (the RTL runs), and times the sweeps with the local time of day. Everything runs under the
// x87 control word loaded when the run starts.
#pragma once

#include <cstdint>
#include <optional>

#include "core/unit_watch.h"
#include "harness/sweeps/validation.h"

// A clock reading: the local time of day as a fraction of a day, stored as a Double, and the
// local calendar date it belongs to, as days since 1970-01-01.
struct TClockReading {
  double fraction;
  std::int32_t date;
};
using TClockFunction = TClockReading (*)();

// The local time of day at millisecond resolution, through FractionOfDay, with its date.
TClockReading ReadClock();

// milliseconds / 86400000 on the x87 under the loaded control word, stored as a Double.
double FractionOfDay(std::int32_t milliseconds);

// The figure from two readings, in hundredths of a second, on the x87 under the loaded control
// word: end - start stored as a Double, then 100.0 * difference * 24 * 60 * 60, each product
// rounded to the precision control's width, the result stored as a Double.
// With `acrossMidnight` the end reading is taken one day later: the difference is formed as
// (1 - start) + end, and 1 - start is exact for every start from midday on (so for every run
// shorter than twelve hours), which leaves the one rounding of the difference that the formula
// has, whatever the precision control.
double BenchmarkFigure(double start, double end, bool acrossMidnight = false);

// The figure of a run from its readings: the day is added only when the end reading's date is
// the day after the start reading's and its time of day lies below the start's.
struct TRunFigure {
  double figure;
  bool clockSetBack;  // the end reading lies before the start reading: the clock was set back
};
TRunFigure RunFigure(TClockReading start, TClockReading end);

struct TBenchmarkResult {
  double figure;          // elapsed time in hundredths of a second
  std::int64_t quotient;  // I1 div I2 after the last step, shown in the I field
  std::int64_t steps;     // steps over all sweeps of the run
  bool clockSetBack;      // the clock was set back during the run (RunFigure)
  // A checked run (BenchmarkChecked): what the call that stopped it changed in the x87 unit;
  // the run then has no end reading, figure or quotient.
  std::optional<TUnitWatch> unitChange;
};

// Candidate runs call the candidate installed in their width's slot, reading the slot at every
// call; RTL runs call the reference rounding directly. `clock` is read once before and once
// after the sweeps. When I2 is 0 (or I1 div I2 overflows), which no built-in candidate leaves,
// the run throws TWorkbenchError "Division by zero" ("Integer overflow") after the sweeps.
TBenchmarkResult BenchmarkExtended(TClockFunction clock = ReadClock);
TBenchmarkResult BenchmarkExtendedRTL(TClockFunction clock = ReadClock);
TBenchmarkResult BenchmarkDouble(TClockFunction clock = ReadClock);
TBenchmarkResult BenchmarkDoubleRTL(TClockFunction clock = ReadClock);
TBenchmarkResult BenchmarkSingle(TClockFunction clock = ReadClock);
TBenchmarkResult BenchmarkSingleRTL(TClockFunction clock = ReadClock);

// The candidate run of `width` for a routine from outside the program, checked after every call
// (TCallCheck::Checked): at the first change of the unit the run stops and reports it, with the
// unit reinitialised. A sweep whose X the routine's leftovers turn into a NaN ends at once.
TBenchmarkResult BenchmarkChecked(TSweepWidth width, TClockFunction clock = ReadClock);
