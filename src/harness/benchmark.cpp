/*
 * Times conversion sweeps and turns their two clock readings into an elapsed time. Each public
 * benchmark function hands its assembly routine to one shared helper, which gives the routine a
 * zeroed record and the clock, then derives the figure and the quotient from what the record
 * holds. The day fraction and the figure are computed in x87 assembly, so the loaded control word
 * governs their rounding.
 */
#include "harness/benchmark.h"

#include <cstddef>
#include <ctime>

// What a timed span leaves behind; benchmark_runs.S relies on this layout.
struct TTimedRecord {
  std::int64_t i1;
  std::int64_t i2;
  double t1;
  double t2;
  std::int64_t steps;
};
static_assert(offsetof(TTimedRecord, i1) == 0 && offsetof(TTimedRecord, i2) == 8 &&
              offsetof(TTimedRecord, t1) == 16 && offsetof(TTimedRecord, t2) == 24 &&
              offsetof(TTimedRecord, steps) == 32);

extern "C" {
void TimedExtendedRun(TTimedRecord* record, TClockFunction clock);
void TimedExtendedRTLRun(TTimedRecord* record, TClockFunction clock);
void TimedDoubleRun(TTimedRecord* record, TClockFunction clock);
void TimedDoubleRTLRun(TTimedRecord* record, TClockFunction clock);
void TimedSingleRun(TTimedRecord* record, TClockFunction clock);
void TimedSingleRTLRun(TTimedRecord* record, TClockFunction clock);
}

namespace {

using TTimedRun = void (*)(TTimedRecord* record, TClockFunction clock);

// The constants of the figure: the scale as a Double, the units of a day as Singles.
constexpr double Scale = 100.0;
constexpr float HoursPerDay = 24;
constexpr float MinutesPerHour = 60;
constexpr float SecondsPerMinute = 60;
// A 32-bit integer because fidivl reads its divisor from memory at that width.
constexpr std::int32_t MillisecondsPerDay = 86400000;

TBenchmarkResult Run(TTimedRun timed, TClockFunction clock) {
  TTimedRecord record{};
  timed(&record, clock);
  // The routine must leave i2 nonzero, since the record starts zeroed and an integer division by
  // zero traps.
  return {BenchmarkFigure(record.t1, record.t2), record.i1 / record.i2, record.steps};
}

}  // namespace

double FractionOfDay(std::int32_t milliseconds) {
  double reading;
  // The quotient is rounded first to the precision control's width, then to a Double by fstpl;
  // 43200000 gives 0.5.
  asm("fildl %[ms]\n\t"
      "fidivl %[day]\n\t"
      "fstpl %[reading]"
      : [reading] "=m"(reading)
      : [ms] "m"(milliseconds), [day] "m"(MillisecondsPerDay)
      : "st");
  return reading;
}

double ReadClock() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  // Nanoseconds are truncated to whole milliseconds, so 23:59:59.999 gives 86399999, just under a
  // full day.
  const auto milliseconds = static_cast<std::int32_t>(local.tm_hour * 3600000 + local.tm_min * 60000 +
                                                      local.tm_sec * 1000 + now.tv_nsec / 1000000);
  return FractionOfDay(milliseconds);
}

double BenchmarkFigure(double start, double end) {
  double difference;
  double figure;
  // With start 0.75 and end 0.25, the added day makes the difference 0.5 and the figure 4320000;
  // equal readings skip the addition and give 0. Storing and reloading the difference drops any
  // extra register precision, and merging the separate multiplications could change the last bits.
  asm("fldl %[end]\n\t"
      "fldl %[start]\n\t"
      "fcomip %%st(1), %%st\n\t"  // start above end: the run crossed midnight
      "jbe 1f\n\t"
      "fld1\n\t"
      "faddp\n\t"  // end + one day
      "1:\n\t"
      "fsubl %[start]\n\t"
      "fstpl %[difference]\n\t"
      "fldl %[scale]\n\t"
      "fmull %[difference]\n\t"
      "fmuls %[hours]\n\t"
      "fmuls %[minutes]\n\t"
      "fmuls %[seconds]\n\t"
      "fstpl %[figure]"
      : [difference] "=m"(difference), [figure] "=m"(figure)
      : [start] "m"(start), [end] "m"(end), [scale] "m"(Scale), [hours] "m"(HoursPerDay),
        [minutes] "m"(MinutesPerHour), [seconds] "m"(SecondsPerMinute)
      : "st", "st(1)");
  return figure;
}

TBenchmarkResult BenchmarkExtended(TClockFunction clock) { return Run(TimedExtendedRun, clock); }
TBenchmarkResult BenchmarkExtendedRTL(TClockFunction clock) { return Run(TimedExtendedRTLRun, clock); }
TBenchmarkResult BenchmarkDouble(TClockFunction clock) { return Run(TimedDoubleRun, clock); }
TBenchmarkResult BenchmarkDoubleRTL(TClockFunction clock) { return Run(TimedDoubleRTLRun, clock); }
TBenchmarkResult BenchmarkSingle(TClockFunction clock) { return Run(TimedSingleRun, clock); }
TBenchmarkResult BenchmarkSingleRTL(TClockFunction clock) { return Run(TimedSingleRTLRun, clock); }
