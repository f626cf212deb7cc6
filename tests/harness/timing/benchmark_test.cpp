#include "harness/timing/benchmark.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/candidates.h"
#include "core/figure_text.h"
#include "harness/benchmark_cases.h"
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
    if (hadZone_)
      setenv("TZ", saved_.c_str(), 1);
    else
      unsetenv("TZ");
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

// The date of a reading is the local calendar date, as days since 1970-01-01.
TEST_F(ClockTest, GivesTheLocalDate) {
  for (const auto& [zone, offset] : {std::pair{"UTC0", 0L}, {"<+05>-5", 5L * 3600}, {"<-11>11", -11L * 3600}}) {
    TTimeZone local(zone);
    const long before = (static_cast<long>(std::time(nullptr)) + offset) / 86400;
    const std::int32_t date = ReadClock().date;
    const long after = (static_cast<long>(std::time(nullptr)) + offset) / 86400;
    EXPECT_TRUE(date == before || date == after) << zone << ": " << date << " not " << before;
  }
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

constexpr std::int32_t Day = 20444;  // 2025-12-22, days since 1970-01-01

TClockReading At(std::int32_t milliseconds, std::int32_t date = Day) { return {FractionOfDay(milliseconds), date}; }

// The day is added only when the end reading's date is the next day; any other end reading
// before the start is a clock set back, whose figure is the formula's, flagged.
TEST_F(FigureTest, OnlyTheNextDaysDateAddsADay) {
  const struct {
    const char* name;
    TClockReading start, end;
    double figure;
    bool setBack;
  } cases[] = {
      {"23:59:59.990 to 00:00:00.010 the next day", At(86399990), At(10, Day + 1), 2.0, false},
      {"a step back of 3 ms", At(43200000), At(43199997), -0.3, true},
      {"daylight saving's fall-back, 02:30 to 02:00", At(9000000), At(7200000), -180000.0, true},
      {"set back past midnight, 00:00:01 to 23:59:59 the day before", At(1000), At(86399000, Day - 1), 8639800.0, true},
      {"in order", At(10), At(86399990), 8639998.0, false},
      {"a day and more", At(1000), At(2000, Day + 1), 100.0, false},
  };
  for (unsigned precision : {pcExtended, pcDouble}) {
    Apply(precision, rmNearest);
    for (const auto& c : cases) {
      const TRunFigure figure = RunFigure(c.start, c.end);
      EXPECT_NEAR(figure.figure, c.figure, 1e-6) << c.name;
      EXPECT_EQ(figure.clockSetBack, c.setBack) << c.name;
    }
  }
}

// Across midnight the figure is the elapsed time with the formula's one rounding of the
// difference, as exact as any other figure: under precision Single, where one more rounding of
// a 24-bit sum would show, the same as the figure of readings 0 and the exact elapsed fraction
// of a day, under every rounding mode.
TEST_F(FigureTest, TheAddedDayAddsNoRounding) {
  const struct {
    std::int32_t start, end;  // milliseconds of the day before and after midnight
  } runs[] = {{86399990, 10}, {86399000, 999}, {86000000, 400000}, {50000000, 49000000}};
  for (unsigned rounding : AllRoundings) {
    Apply(pcSingle, rounding);
    for (const auto& r : runs) {
      const TClockReading start = At(r.start), end = At(r.end, Day + 1);
      // In SSE Double arithmetic, exact for readings of 24 significant bits from midday on.
      const double rest = 1.0 - start.fraction;
      const double elapsed = rest + end.fraction;
      ASSERT_TRUE(elapsed - rest == end.fraction && elapsed - end.fraction == rest) << r.start;
      EXPECT_EQ(RunFigure(start, end).figure, BenchmarkFigure(0.0, elapsed))
          << ControlName(pcSingle, rounding) << " " << r.start << " to " << r.end;
    }
  }
  // 20 ms across midnight, as in the window: the readings' own steps of about 5 ms at most.
  for (unsigned rounding : AllRoundings) {
    Apply(pcSingle, rounding);
    EXPECT_NEAR(RunFigure(At(86399990), At(10, Day + 1)).figure, 2.0, 0.52) << ControlName(pcSingle, rounding);
  }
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
std::int32_t Dates[2] = {Day, Day};
TClockReading ScriptedClock() {
  const int call = ClockCalls++ % 2;
  return {Readings[call], Dates[call]};
}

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

// A run tells whether its clock was set back: the CLI warns then.
TEST_F(RunClockTest, ARunWhoseClockWasSetBackSaysSo) {
  const struct {
    std::int32_t startDate, endDate;
    bool setBack;
  } cases[] = {{Day, Day, true}, {Day, Day + 1, false}};
  for (const auto& c : cases) {
    Readings[0] = FractionOfDay(50000000);
    Readings[1] = FractionOfDay(49999000);
    Dates[0] = c.startDate;
    Dates[1] = c.endDate;
    ClockCalls = 0;
    const TBenchmarkResult result = BenchmarkSingleRTL(ScriptedClock);
    EXPECT_EQ(result.clockSetBack, c.setBack);
    EXPECT_NEAR(result.figure, c.setBack ? -100.0 : 8639900.0, 1e-6);
  }
  Dates[0] = Dates[1] = Day;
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
