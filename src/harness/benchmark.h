// The six timed benchmark runs, their clock and their figure.
//
// A run sweeps its test value(s) from 1e-35 to 1e17 by a factor of 1.000005, converting at
// every step through the installed candidate (the candidate runs) or the reference rounding
// (the RTL runs), and times the sweeps with the local time of day. Everything runs under the
// x87 control word loaded when the run starts.
#pragma once

#include <cstdint>

// A clock reading: the local time of day as a fraction of a day, stored as a Double.
using TClockFunction = double (*)();

// The local time of day at millisecond resolution, through FractionOfDay.
double ReadClock();

// milliseconds / 86400000 on the x87 under the loaded control word, stored as a Double.
double FractionOfDay(std::int32_t milliseconds);

// The figure from two readings, in hundredths of a second, on the x87 under the loaded control
// word: end - start stored as a Double, then 100.0 * difference * 24 * 60 * 60, each product
// rounded to the precision control's width, the result stored as a Double. An end reading below
// the start reading (a run across midnight) is taken one day later.
double BenchmarkFigure(double start, double end);

struct TBenchmarkResult {
  double figure;           // elapsed time in hundredths of a second
  std::int64_t quotient;   // I1 div I2 after the last step, shown in the I field
  std::int64_t steps;      // steps over all sweeps of the run
};

// Candidate runs call the candidate installed in their width's slot, reading the slot at every
// call; RTL runs call the reference rounding directly. `clock` is read once before and once
// after the sweeps.
TBenchmarkResult BenchmarkExtended(TClockFunction clock = ReadClock);
TBenchmarkResult BenchmarkExtendedRTL(TClockFunction clock = ReadClock);
TBenchmarkResult BenchmarkDouble(TClockFunction clock = ReadClock);
TBenchmarkResult BenchmarkDoubleRTL(TClockFunction clock = ReadClock);
TBenchmarkResult BenchmarkSingle(TClockFunction clock = ReadClock);
TBenchmarkResult BenchmarkSingleRTL(TClockFunction clock = ReadClock);
