#include "harness/benchmark.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "benchmark_cases.h"
#include "core/candidates.h"
#include "core/figure_text.h"
#include "x87_fixture.h"

namespace {

constexpr double Millisecond = 1.0 / 86400000;

// ---- the runs under the start-up control word ------------------------------------------------

class BenchmarkRunTest : public X87Test, public ::testing::WithParamInterface<TRunCase> {};

TEST_P(BenchmarkRunTest, StartupSweepsQuotientAndElapsedTime) {
  const TRunCase& run = GetParam();
  const auto before = std::chrono::steady_clock::now();
  const TBenchmarkResult result = run.run(ReadClock);
  const auto after = std::chrono::steady_clock::now();

  EXPECT_EQ(result.steps, run.sweeps * StepsPerSweep(run.singleWidth, pcExtended, rmNearest));
  EXPECT_EQ(result.quotient, run.quotient);
  // The figure is the wall-clock time of the sweeps in hundredths of a second: no more than the
  // whole call took, and short of it by little more than the clock's millisecond steps.
  const double elapsed = std::chrono::duration<double>(after - before).count() * 100;
  EXPECT_LE(result.figure, elapsed + 0.2);
  EXPECT_GE(result.figure, elapsed - 1.0);
  EXPECT_GT(result.figure, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Runs, BenchmarkRunTest, ::testing::ValuesIn(RunCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the clock ---------------------------------------------------------------------------------

using ClockTest = X87Test;

TEST_F(ClockTest, FractionOfDayIsRoundedToThePrecisionControl) {
  EXPECT_EQ(FractionOfDay(0), 0.0);
  EXPECT_EQ(FractionOfDay(43200000), 0.5);
  EXPECT_EQ(FractionOfDay(12345678), 12345678.0 / 86400000);

  // After midday a Single reading falls on steps of 2^-24 day, about 5.1 ms.
  const double step = std::ldexp(1.0, -24);
  Apply(pcSingle, rmNearest);
  EXPECT_EQ(FractionOfDay(43200001), 0.5);
  EXPECT_EQ(FractionOfDay(43200003), 0.5 + step);
  Apply(pcSingle, rmUp);
  EXPECT_EQ(FractionOfDay(43200001), 0.5 + step);
  Apply(pcSingle, rmTruncate);
  EXPECT_EQ(FractionOfDay(43200005), 0.5);
}

// Sets TZ for the lifetime of the object.
class TTimeZone {
 public:
  explicit TTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old, hadZone_ = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TTimeZone() {
    if (hadZone_) setenv("TZ", saved_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string saved_;
  bool hadZone_ = false;
};

// Distance between two times of day, going round midnight.
double DayDistance(double a, double b) {
  const double d = std::fabs(a - b);
  return std::fmin(d, 1 - d);
}

TEST_F(ClockTest, ReadsTheLocalTimeOfDay) {
  double utc;
  double utcFromTime;
  {
    TTimeZone zone("UTC0");
    utcFromTime = static_cast<double>(std::time(nullptr) % 86400) / 86400;
    utc = ReadClock().fraction;
  }
  double fiveAhead;
  {
    TTimeZone zone("<+05>-5");
    fiveAhead = ReadClock().fraction;
  }
  EXPECT_GE(utc, 0.0);
  EXPECT_LT(utc, 1.0);
  EXPECT_LT(DayDistance(utc, utcFromTime), 2.0 / 86400);
  EXPECT_LT(DayDistance(fiveAhead, utc + 5.0 / 24), 2.0 / 86400);
}

// ---- the figure from two readings --------------------------------------------------------------

using FigureTest = X87Test;

TEST_F(FigureTest, UnchangedReadingsGiveZeroUnderEveryControl) {
  const double reading = FractionOfDay(45296789);
  for (unsigned precision : AllPrecisions)
    for (unsigned rounding : AllRoundings) {
      Apply(precision, rounding);
      const double figure = BenchmarkFigure(reading, reading);
      EXPECT_EQ(figure, 0.0) << ControlName(precision, rounding);
      // Rounding down makes x - x a negative zero, which must still read "0".
      EXPECT_EQ(std::signbit(figure), rounding == rmDown) << ControlName(precision, rounding);
      EXPECT_EQ(FigureText(figure), "0") << ControlName(precision, rounding);
    }
}

TEST_F(FigureTest, ElapsedHundredths) {
  EXPECT_NEAR(BenchmarkFigure(FractionOfDay(3600000), FractionOfDay(3612340)), 1234.0, 1e-6);
  EXPECT_EQ(FigureText(BenchmarkFigure(FractionOfDay(3600000), FractionOfDay(3612344))), "1234");
  EXPECT_EQ(FigureText(BenchmarkFigure(FractionOfDay(3600000), FractionOfDay(3612346))), "1235");
  EXPECT_NEAR(BenchmarkFigure(0.0, 1.0), 8640000.0, 1e-6);
}

TEST_F(FigureTest, RunAcrossMidnightTakesTheEndReadingADayLater) {
  // 23:59:59.990 to 00:00:00.010 is 20 ms, two hundredths.
  const double start = FractionOfDay(86399990);
  const double end = FractionOfDay(10);
  for (unsigned precision : {pcExtended, pcDouble}) {
    Apply(precision, rmNearest);
    EXPECT_NEAR(BenchmarkFigure(start, end), 2.0, 1e-6);
    EXPECT_EQ(FigureText(BenchmarkFigure(start, end)), "2");
  }
  // A Single end reading plus one day has steps of 2^-23 day, about 10 ms (one hundredth).
  Apply(pcSingle, rmNearest);
  EXPECT_NEAR(BenchmarkFigure(FractionOfDay(86399990), FractionOfDay(10)), 2.0, 1.0);
  // Readings in order are not touched, however far apart.
  Apply(pcExtended, rmNearest);
  EXPECT_NEAR(BenchmarkFigure(FractionOfDay(10), FractionOfDay(86399990)), 8639998.0, 1e-6);
}

float SingleProduct(float a, float b) { return a * b; }  // SSE: one rounding to 24 bits, to nearest

TEST_F(FigureTest, DifferenceStoredThenScaleTimesDifferenceTimes24Times60Times60) {
  // Under precision Single every operation rounds to 24 bits, as Single arithmetic does; the
  // difference of these readings is exact as a Double (they lie within a factor of two) and not
  // as a Single. Each other order of the products gives a different figure for them.
  const double start = 0.2058081575149736;
  const double end = 0.2058381097649382;
  const float difference = static_cast<float>(end - start);
  const float inOrder = SingleProduct(SingleProduct(SingleProduct(SingleProduct(100, difference), 24), 60), 60);
  const float oneProduct = SingleProduct(difference, 8640000);
  const float scaleLast = SingleProduct(SingleProduct(SingleProduct(SingleProduct(difference, 24), 60), 60), 100);
  const float unroundedDifference =
      SingleProduct(SingleProduct(SingleProduct(static_cast<float>(100 * (end - start)), 24), 60), 60);
  ASSERT_NE(inOrder, oneProduct);
  ASSERT_NE(inOrder, scaleLast);
  ASSERT_NE(inOrder, unroundedDifference);

  Apply(pcSingle, rmNearest);
  EXPECT_EQ(BenchmarkFigure(start, end), static_cast<double>(inOrder));
  Apply(pcExtended, rmNearest);
  EXPECT_NEAR(BenchmarkFigure(start, end), (end - start) * 8640000, 1e-9);
}

// ---- the clock a run reads ---------------------------------------------------------------------

// Returns the readings in Readings[] in turn and counts the calls.
int ClockCalls = 0;
double Readings[2] = {};
TClockReading ScriptedClock() { return {Readings[ClockCalls++ % 2], 20000}; }

using RunClockTest = X87Test;

TEST_F(RunClockTest, ReadsTheClockOnceBeforeAndOnceAfter) {
  const double start = FractionOfDay(40000000);
  const double end = FractionOfDay(40012346);
  Readings[0] = start;
  Readings[1] = end;
  ClockCalls = 0;
  const TBenchmarkResult result = BenchmarkDoubleRTL(ScriptedClock);
  EXPECT_EQ(ClockCalls, 2);
  EXPECT_EQ(result.figure, BenchmarkFigure(start, end));
  EXPECT_EQ(FigureText(result.figure), "1235");
}

TEST_F(RunClockTest, AClockThatDoesNotChangeGivesZero) {
  Readings[0] = Readings[1] = FractionOfDay(50000000);
  ClockCalls = 0;
  const TBenchmarkResult result = BenchmarkSingleRTL(ScriptedClock);
  EXPECT_EQ(ClockCalls, 2);
  EXPECT_EQ(result.figure, 0.0);
  EXPECT_EQ(FigureText(result.figure), "0");
}

}  // namespace
