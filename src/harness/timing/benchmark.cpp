/*
 * Times a benchmark run and computes its figure from two clock readings. Run hands an assembly
 * span a record and RecordingClock, which passes on the fraction of the day and keeps the full
 * reading, date included, in thread-local storage. From those readings RunFigure decides whether
 * midnight was crossed, and BenchmarkFigure does the arithmetic in x87 instructions so that the
 * loaded control word governs its rounding. A checked run that changed the unit returns early,
 * with neither figure nor quotient.
 */
#include "harness/timing/benchmark.h"

#include <chrono>
#include <cstddef>
#include <ctime>
#include <limits>

#include "core/control_word.h"
#include "core/errors.h"

// What a timed span leaves behind; benchmark_runs.S relies on this layout.
struct TTimedRecord {
  std::int64_t i1;
  std::int64_t i2;
  double t1;
  double t2;
  std::int64_t steps;
  TUnitWatch watch;  // the checked runs only
  std::int32_t changed;
};
// The assembly stores at these fixed offsets. With `watch` at 40 and `changed` at 48, TUnitWatch
// has to fit in 8 bytes.
static_assert(offsetof(TTimedRecord, i1) == 0 && offsetof(TTimedRecord, i2) == 8 && offsetof(TTimedRecord, t1) == 16 &&
              offsetof(TTimedRecord, t2) == 24 && offsetof(TTimedRecord, steps) == 32 &&
              offsetof(TTimedRecord, watch) == 40 && offsetof(TTimedRecord, changed) == 48);

extern "C" {
void TimedExtendedRun(TTimedRecord* record, double (*clock)());
void TimedExtendedRTLRun(TTimedRecord* record, double (*clock)());
void TimedDoubleRun(TTimedRecord* record, double (*clock)());
void TimedDoubleRTLRun(TTimedRecord* record, double (*clock)());
void TimedSingleRun(TTimedRecord* record, double (*clock)());
void TimedSingleRTLRun(TTimedRecord* record, double (*clock)());
void TimedExtendedCheckedRun(TTimedRecord* record, double (*clock)());
void TimedDoubleCheckedRun(TTimedRecord* record, double (*clock)());
void TimedSingleCheckedRun(TTimedRecord* record, double (*clock)());
}

namespace {

// The timed spans take a clock that returns the fraction of the day only, as they store it; the
// run's own clock is called through RecordingClock, which keeps the whole readings aside.
using TFractionClock = double (*)();
using TTimedRun = void (*)(TTimedRecord* record, TFractionClock clock);

// The constants of the figure: the scale as a Double, the units of a day as Singles.
constexpr double Scale = 100.0;
// The types must match the instructions that read them from memory: fmuls takes a 4-byte Single,
// fmull an 8-byte Double and fidivl a 32-bit integer.
constexpr float HoursPerDay = 24;
constexpr float MinutesPerHour = 60;
constexpr float SecondsPerMinute = 60;
constexpr std::int32_t MillisecondsPerDay = 86400000;

// The run's clock and the readings it gave, for RecordingClock.
thread_local TClockFunction runClock = nullptr;
// Thread-local because the span's clock takes no argument through which a run could pass its own
// state.
thread_local TClockReading runReadings[2];
thread_local int runReadingCount = 0;

double RecordingClock() {
  const TClockReading reading = runClock();
  // The first call fills slot 0 and raises the count to 1; each later call writes slot 1. The last
  // reading therefore counts as the end, and the array cannot be overrun.
  runReadings[runReadingCount < 1 ? runReadingCount++ : 1] = reading;
  return reading.fraction;
}

// I1 div I2, truncating toward zero, as Int64 division; refused where it has no result.
std::int64_t Quotient(std::int64_t i1, std::int64_t i2) {
  if (i2 == 0) throw TWorkbenchError("Division by zero");
  // The quotient would be 2^63, one more than the largest Int64; in C++ this division is
  // undefined, as is one by zero.
  if (i1 == std::numeric_limits<std::int64_t>::min() && i2 == -1) throw TWorkbenchError("Integer overflow");
  return i1 / i2;
}

TBenchmarkResult Run(TTimedRun timed, TClockFunction clock) {
  TTimedRecord record{};
  // Clock and count are set before the span starts, since RecordingClock uses both at its first
  // call; an old count would send the start reading to slot 1.
  runClock = clock;
  runReadingCount = 0;
  timed(&record, RecordingClock);
  TBenchmarkResult result{0.0, 0, record.steps, false, std::nullopt};
  // This must come before the figure: a stopped run took no end reading, so slot 1 could still
  // hold that of an earlier run. The watch is saved before the unit is reinitialised.
  if (record.changed != 0) {
    result.unitChange = record.watch;
    StartupInitialise();
    return result;
  }
  const TRunFigure figure = RunFigure(runReadings[0], runReadings[1]);
  result.figure = figure.figure;
  result.clockSetBack = figure.clockSetBack;
  result.quotient = Quotient(record.i1, record.i2);
  return result;
}

}  // namespace

double FractionOfDay(std::int32_t milliseconds) {
  double reading;
  // Loads the integer, divides on the x87 stack, then stores as a Double and pops, which leaves
  // the stack as it was. 43200000 milliseconds give 0.5.
  asm("fildl %[ms]\n\t"
      "fidivl %[day]\n\t"
      "fstpl %[reading]"
      : [reading] "=m"(reading)
      : [ms] "m"(milliseconds), [day] "m"(MillisecondsPerDay)
      : "st");
  return reading;
}

TClockReading ReadClock() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  // Whole milliseconds since local midnight, with the rest of the nanoseconds cut off.
  // 23:59:59.999 gives 86399999, well within 32 bits.
  const auto milliseconds = static_cast<std::int32_t>(local.tm_hour * 3600000 + local.tm_min * 60000 +
                                                      local.tm_sec * 1000 + now.tv_nsec / 1000000);
  // tm counts years from 1900 and months from 0, hence the two additions. sys_days counts from
  // 1970-01-01, so 1970-01-02 gives 1.
  const std::chrono::year_month_day date{std::chrono::year(local.tm_year + 1900),
                                         std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                         std::chrono::day(static_cast<unsigned>(local.tm_mday))};
  return {FractionOfDay(milliseconds),
          static_cast<std::int32_t>(std::chrono::sys_days(date).time_since_epoch().count())};
}

double BenchmarkFigure(double start, double end, bool acrossMidnight) {
  double difference;
  double figure;
  // Both branches store the difference as a Double before it is scaled. Across midnight, a start
  // of 0.75 and an end of 0.25 give 0.25 + 0.25 = 0.5, which becomes 4320000 hundredths, or twelve
  // hours.
  if (acrossMidnight) {
    asm("fld1\n\t"
        "fsubl %[start]\n\t"  // the rest of the start's day, exact from midday on
        "faddl %[end]\n\t"
        "fstpl %[difference]"
        : [difference] "=m"(difference)
        : [start] "m"(start), [end] "m"(end)
        : "st");
  } else {
    asm("fldl %[end]\n\t"
        "fsubl %[start]\n\t"
        "fstpl %[difference]"
        : [difference] "=m"(difference)
        : [start] "m"(start), [end] "m"(end)
        : "st");
  }
  // Each product is rounded under the precision control, so the order of the factors is part of
  // the result; folding them into one constant could change the last bits.
  asm("fldl %[scale]\n\t"
      "fmull %[difference]\n\t"
      "fmuls %[hours]\n\t"
      "fmuls %[minutes]\n\t"
      "fmuls %[seconds]\n\t"
      "fstpl %[figure]"
      : [figure] "=m"(figure)
      : [difference] "m"(difference), [scale] "m"(Scale), [hours] "m"(HoursPerDay), [minutes] "m"(MinutesPerHour),
        [seconds] "m"(SecondsPerMinute)
      : "st");
  return figure;
}

TRunFigure RunFigure(TClockReading start, TClockReading end) {
  const bool endBelowStart = end.fraction < start.fraction;
  // Both conditions are needed. From 0.9 on day 100 to 0.1 on day 101 counts as a crossing and
  // gives a difference of about 0.2; the same fractions on one day mean a clock set back, and the
  // figure comes out negative.
  const bool acrossMidnight = endBelowStart && end.date == start.date + 1;
  const bool setBack = end.date < start.date || (end.date == start.date && endBelowStart);
  return {BenchmarkFigure(start.fraction, end.fraction, acrossMidnight), setBack};
}

// The six runs differ only in the span they pass to Run.
TBenchmarkResult BenchmarkExtended(TClockFunction clock) { return Run(TimedExtendedRun, clock); }
TBenchmarkResult BenchmarkExtendedRTL(TClockFunction clock) { return Run(TimedExtendedRTLRun, clock); }
TBenchmarkResult BenchmarkDouble(TClockFunction clock) { return Run(TimedDoubleRun, clock); }
TBenchmarkResult BenchmarkDoubleRTL(TClockFunction clock) { return Run(TimedDoubleRTLRun, clock); }
TBenchmarkResult BenchmarkSingle(TClockFunction clock) { return Run(TimedSingleRun, clock); }
TBenchmarkResult BenchmarkSingleRTL(TClockFunction clock) { return Run(TimedSingleRTLRun, clock); }

TBenchmarkResult BenchmarkChecked(TSweepWidth width, TClockFunction clock) {
  switch (width) {
    case TSweepWidth::Extended:
      return Run(TimedExtendedCheckedRun, clock);
    case TSweepWidth::Double:
      return Run(TimedDoubleCheckedRun, clock);
    case TSweepWidth::Single:
      // Single leaves the switch for the return below, so that every path ends in a return.
      break;
  }
  return Run(TimedSingleCheckedRun, clock);
}
