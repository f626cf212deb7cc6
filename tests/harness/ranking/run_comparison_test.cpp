// Comparisons of ratios between runs: the verdict needs both the intervals apart and the change
// past the noise floor.
#include "harness/ranking/run_comparison.h"

#include <gtest/gtest.h>

namespace {

// 20 ratios spread evenly around `median` by +-`spread`.
std::vector<double> Around(double median, double spread = 0.004) {
  std::vector<double> values;
  for (int i = 0; i < 20; ++i) values.push_back(median * (1 + spread * (i - 9.5) / 9.5));
  return values;
}

TEST(RunComparisonTest, VerdictsNeedTheIntervalsApartAndTheFloorPassed) {
  const TSideRatio base = SideRatioOf({Around(1.10)});
  EXPECT_NEAR(base.median, 1.10, 1e-12);
  EXPECT_LT(base.low, 1.10);
  EXPECT_GT(base.high, 1.10);
  struct {
    double next;
    double floor;
    TChangeVerdict verdict;
  } const cases[] = {
      {1.21, DefaultNoiseFloor, TChangeVerdict::Slower},
      {0.99, DefaultNoiseFloor, TChangeVerdict::Faster},
      // Apart, but within the floor.
      {1.115, DefaultNoiseFloor, TChangeVerdict::NoChange},
      {1.115, 0.01, TChangeVerdict::Slower},
      // Past the floor but the intervals overlap.
      {1.103, 0.001, TChangeVerdict::NoChange},
      {1.10, 0.0, TChangeVerdict::NoChange},
  };
  for (const auto& c : cases) {
    const TRatioChange change = CompareSides(base, SideRatioOf({Around(c.next)}), c.floor);
    EXPECT_EQ(change.verdict, c.verdict) << c.next << " floor " << c.floor;
    EXPECT_NEAR(change.change, c.next / 1.10 - 1, 1e-12);
  }
}

TEST(RunComparisonTest, SeveralRunsOnASideSpanTheirIntervalsAndGiveTheFloor) {
  const TSideRatio side = SideRatioOf({Around(1.00), Around(1.03), Around(1.01)});
  EXPECT_EQ(side.runs, 3u);
  EXPECT_NEAR(side.median, 1.01, 1e-12);
  EXPECT_LT(side.low, 1.00);
  EXPECT_GT(side.high, 1.03);
  // Too few ratios for an interval: the smallest and the largest stand for it.
  const TSideRatio short_ = SideRatioOf({{1.0, 1.2, 1.1}});
  EXPECT_EQ(short_.low, 1.0);
  EXPECT_EQ(short_.high, 1.2);

  EXPECT_FALSE(MeasuredNoiseFloor({{1.0}, {2.0}}));
  EXPECT_NEAR(*MeasuredNoiseFloor({{1.0, 1.03}, {2.0}, {1.5, 1.5, 1.53}}), 0.03, 1e-12);
}

}  // namespace
