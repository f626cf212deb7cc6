// The measured loops: the sweep they time is the window's, the baseline makes the same steps
// without converting, and the fixed-argument loop converts its one value as often as asked,
// calling candidates as the sweeps do.
#include "harness/timing/loop_timing.h"

#include <cstdint>
#include <numeric>
#include <ostream>
#include <string>

#include "core/errors.h"
#include "core/round_unit.h"
#include "harness/benchmark_cases.h"
#include "harness/sweep_fixture.h"
#include "harness/test_candidates.h"

namespace {

struct TLoopCase {
  const char* name;
  TSweepWidth width;
  bool reference;
  int sweeps;  // test values swept one after the other
};

constexpr TLoopCase LoopCases[] = {
    {"Extended", TSweepWidth::Extended, false, 7}, {"ExtendedRTL", TSweepWidth::Extended, true, 7},
    {"Double", TSweepWidth::Double, false, 1},     {"DoubleRTL", TSweepWidth::Double, true, 1},
    {"Single", TSweepWidth::Single, false, 1},     {"SingleRTL", TSweepWidth::Single, true, 1},
};

std::ostream& operator<<(std::ostream& out, const TLoopCase& loop) { return out << loop.name; }
std::string CaseName(const ::testing::TestParamInfo<TLoopCase>& info) { return info.param.name; }

// Candidates that count their calls and keep their first and last two arguments.
struct TCallLog {
  std::int64_t calls = 0;
  long double first[2]{};
  long double last[2]{};
};
TCallLog Log;

std::int64_t Count(long double value) {
  if (Log.calls < 2) Log.first[Log.calls] = value;
  Log.last[0] = Log.last[1];
  Log.last[1] = value;
  ++Log.calls;
  return ReferenceRoundExtended(value);
}
extern "C" std::int64_t CountingExtended(long double value) { return Count(value); }
extern "C" std::int64_t CountingDouble(double value) { return Count(value); }
extern "C" std::int64_t CountingSingle(float value) { return Count(value); }

// The candidates that check how they are called (an empty x87 stack and an aligned rsp, or
// INT64_MAX), and those that count their calls.
constexpr TCandidateSet Checking{CheckingExtended, CheckingDouble, CheckingSingle};
constexpr TCandidateSet Counting{CountingExtended, CountingDouble, CountingSingle};

// FixedArgument and its negation at the loop's width, as the loops store them.
long double FixedAt(TSweepWidth width, bool negated) {
  const long double value = width == TSweepWidth::Extended ? static_cast<long double>(FixedArgument)
                            : width == TSweepWidth::Double ? static_cast<double>(FixedArgument)
                                                           : FixedArgument;
  return negated ? -value : value;
}

class LoopTimingTest : public SweepTest, public ::testing::WithParamInterface<TLoopCase> {
 protected:
  void SetUp() override {
    SweepTest::SetUp();
    Log = TCallLog{};
    Install(Checking);
  }
};

// The measured sweep makes the window's steps and ends on the window's last value: Extended
// converts it twice, Double and Single convert it and its negation. A candidate called with a
// value on the x87 stack or a misaligned rsp would have returned INT64_MAX.
TEST_P(LoopTimingTest, SweepIsTheWindowsSweep) {
  const TLoopCase& loop = GetParam();
  const TLoopSpan span = MeasureSweep(loop.width, loop.reference);
  EXPECT_EQ(span.steps, loop.sweeps * StepsPerSweep(loop.width == TSweepWidth::Single, pcExtended, rmNearest));
  EXPECT_EQ(span.conversions, 2 * span.steps);
  EXPECT_GT(span.i1, 99999000000000000);
  EXPECT_LT(span.i1, 100000000000000000);
  EXPECT_EQ(span.i2, loop.width == TSweepWidth::Extended ? span.i1 : -span.i1);
  EXPECT_GT(span.ticks, 0);
  EXPECT_GT(span.nanoseconds, 0);
}

// The fixed-argument loop converts FixedArgument (and its negation) under the loaded rounding
// control, as many steps as asked.
TEST_P(LoopTimingTest, FixedArgumentUnderEveryRounding) {
  const TLoopCase& loop = GetParam();
  const bool signedRun = loop.width != TSweepWidth::Extended;
  for (unsigned rounding : AllRoundings) {
    SCOPED_TRACE(ControlName(pcExtended, rounding));
    Apply(pcExtended, rounding);
    const TLoopSpan span = MeasureFixedArgument(loop.width, loop.reference, 1000);
    EXPECT_EQ(span.steps, 1000);
    EXPECT_EQ(span.conversions, 2000);
    EXPECT_EQ(span.i1, ReferenceRoundExtended(FixedAt(loop.width, false)));
    EXPECT_EQ(span.i2, ReferenceRoundExtended(FixedAt(loop.width, signedRun)));
    EXPECT_GT(span.ticks, 0);
  }
}

// Short trials one after the other walk one sweep of the window's: together they make its steps,
// the last ends at the limit on its last value and sends the next back to the start, and each
// baseline and fixed-argument loop makes its stretch's steps.
TEST_P(LoopTimingTest, ShortTrialsContinueTheSweep) {
  const TLoopCase& loop = GetParam();
  const std::int64_t perSweep = StepsPerSweep(loop.width == TSweepWidth::Single, pcExtended, rmNearest);
  const std::int64_t steps = 7000001;
  TSweepPosition position;
  std::int64_t total = 0;
  int trials = 0;
  TConversionCost last;
  do {
    TSweepPosition next;
    last = MeasureShortTrial(loop.width, loop.reference, steps, position, next);
    EXPECT_EQ(last.baseline.steps, last.sweep.steps);
    EXPECT_EQ(last.fixed.steps, last.sweep.steps);
    EXPECT_EQ(next.atStart, last.sweep.steps < steps);
    total += last.sweep.steps;
    position = next;
    ++trials;
  } while (!position.atStart && trials < 10);
  EXPECT_EQ(trials, 4);
  EXPECT_EQ(total, perSweep);
  EXPECT_GT(last.sweep.i1, 99999000000000000);
  EXPECT_LT(last.sweep.i1, 100000000000000000);
  EXPECT_EQ(last.sweep.i2, loop.width == TSweepWidth::Extended ? last.sweep.i1 : -last.sweep.i1);
}

// Every copy of the short trials' loops is the same loop: from the same place in the sweep each
// ends where copy 0 does with the same results, on the stretch and on the fixed argument; a copy
// beyond the last is refused.
TEST_P(LoopTimingTest, EveryCopyOfTheTrialLoopsMeasuresTheSameSteps) {
  const TLoopCase& loop = GetParam();
  TSweepPosition middle, end;
  MeasureShortTrial(loop.width, loop.reference, 5000, TSweepPosition{}, middle);
  const TConversionCost first = MeasureShortTrial(loop.width, loop.reference, 3000, middle, end, 0);
  for (int copy = 1; copy < LoopCopies; ++copy) {
    TSweepPosition next;
    const TConversionCost cost = MeasureShortTrial(loop.width, loop.reference, 3000, middle, next, copy);
    EXPECT_EQ(next.x, end.x) << copy;
    EXPECT_EQ(next.atStart, end.atStart) << copy;
    EXPECT_EQ(cost.sweep.steps, first.sweep.steps) << copy;
    EXPECT_EQ(std::pair(cost.sweep.i1, cost.sweep.i2), std::pair(first.sweep.i1, first.sweep.i2)) << copy;
    EXPECT_EQ(cost.baseline.steps, first.baseline.steps) << copy;
    EXPECT_EQ(std::pair(cost.fixed.i1, cost.fixed.i2), std::pair(first.fixed.i1, first.fixed.i2)) << copy;
    EXPECT_EQ(cost.fixed.steps, 3000) << copy;
  }
  // The fixed-argument loop on several copies: an equal share of the steps on each, the same
  // results.
  std::vector<int> all(LoopCopies);
  std::iota(all.begin(), all.end(), 0);
  TSweepPosition next;
  const TConversionCost spread = MeasureShortTrial(loop.width, loop.reference, 3000, middle, next, 5, all);
  EXPECT_EQ(next.x, end.x);
  EXPECT_EQ(spread.sweep.steps, 3000);
  EXPECT_EQ(spread.fixed.steps, 3000 / LoopCopies);
  EXPECT_EQ(std::pair(spread.fixed.i1, spread.fixed.i2), std::pair(first.fixed.i1, first.fixed.i2));
  EXPECT_GT(spread.fixed.ticks, 0);
  EXPECT_THROW(MeasureShortTrial(loop.width, loop.reference, 10, middle, next, LoopCopies), TWorkbenchError);
  EXPECT_THROW(MeasureShortTrial(loop.width, loop.reference, 10, middle, next, 0, {0, LoopCopies}), TWorkbenchError);
}

INSTANTIATE_TEST_SUITE_P(Loops, LoopTimingTest, ::testing::ValuesIn(LoopCases), CaseName);

// ---- baselines ---------------------------------------------------------------------------------

class BaselineTest : public X87Test, public ::testing::WithParamInterface<TLoopCase> {};

// Same steps as the sweep under the control word it runs under, and no conversion at all.
TEST_P(BaselineTest, MakesTheSweepsStepsWithoutConverting) {
  const TLoopCase& loop = GetParam();
  for (auto [precision, rounding] : {std::pair{pcExtended, rmNearest}, std::pair{pcSingle, rmUp}}) {
    SCOPED_TRACE(ControlName(precision, rounding));
    Apply(precision, rounding);
    const TLoopSpan span = MeasureBaseline(loop.width);
    EXPECT_EQ(span.steps, loop.sweeps * StepsPerSweep(loop.width == TSweepWidth::Single, precision, rounding));
    EXPECT_EQ(span.conversions, 0);
    EXPECT_EQ(span.i1, 1);
    EXPECT_EQ(span.i2, 2);
    EXPECT_GT(span.ticks, 0);
  }
}

constexpr TLoopCase BaselineCases[] = {LoopCases[0], LoopCases[2], LoopCases[4]};
INSTANTIATE_TEST_SUITE_P(Widths, BaselineTest, ::testing::ValuesIn(BaselineCases), CaseName);

// ---- how the candidates are called -------------------------------------------------------------

using LoopCallTest = LoopTimingTest;

// Every step calls the candidate twice through its slot with the fixed value: X twice for
// Extended, X then -X otherwise; no step, no call.
TEST_P(LoopCallTest, FixedArgumentCallsTheSlotTwicePerStep) {
  const TLoopCase& loop = GetParam();
  const bool signedRun = loop.width != TSweepWidth::Extended;
  Install(Counting);
  for (std::int64_t steps : {0, -5}) {
    Log = TCallLog{};
    EXPECT_EQ(MeasureFixedArgument(loop.width, false, steps).steps, 0);
    EXPECT_EQ(Log.calls, 0);
  }
  Log = TCallLog{};
  EXPECT_EQ(MeasureFixedArgument(loop.width, false, 12345).steps, 12345);
  EXPECT_EQ(Log.calls, 2 * 12345);
  for (const long double* pair : {Log.first, Log.last}) {
    EXPECT_EQ(pair[0], FixedAt(loop.width, false));
    EXPECT_EQ(pair[1], FixedAt(loop.width, signedRun));
  }
}

// The measured sweep calls through the slot at every conversion.
TEST_P(LoopCallTest, SweepCallsTheSlotTwicePerStep) {
  const TLoopCase& loop = GetParam();
  Install(Counting);
  const TLoopSpan span = MeasureSweep(loop.width, false);
  EXPECT_EQ(Log.calls, span.conversions);
  EXPECT_EQ(Log.first[0], 1e-35f);
}

// A whole measurement: the fixed-argument loop makes as many steps as the sweep.
TEST_P(LoopCallTest, ConversionCostRunsAllThreeLoops) {
  const TLoopCase& loop = GetParam();
  Install(Counting);
  const TConversionCost cost = MeasureConversionCost(loop.width, false);
  EXPECT_EQ(cost.baseline.steps, cost.sweep.steps);
  EXPECT_EQ(cost.fixed.steps, cost.sweep.steps);
  EXPECT_EQ(Log.calls, 4 * cost.sweep.steps);
  EXPECT_EQ(Log.last[1], FixedAt(loop.width, loop.width != TSweepWidth::Extended));
}

constexpr TLoopCase CandidateCases[] = {LoopCases[0], LoopCases[2], LoopCases[4]};
INSTANTIATE_TEST_SUITE_P(Widths, LoopCallTest, ::testing::ValuesIn(CandidateCases), CaseName);

}  // namespace
