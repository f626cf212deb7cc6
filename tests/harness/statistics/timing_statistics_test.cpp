/*
 * Checks the minimum, median and maximum of small fixed samples, and the rule that decides when
 * such a spread is too wide.
 */
#include "harness/statistics/timing_statistics.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(TimingStatisticsTest, MinMedianMax) {
  struct {
    std::vector<double> values;
    TSpread spread;
  } const cases[] = {
      {{7}, {7, 7, 7}},
      {{3, 1, 2}, {1, 2, 3}},
      {{4, 1, 3, 2}, {1, 2.5, 4}},
      {{5, 5, 1, 9, 5}, {1, 5, 9}},
  };
  for (const auto& c : cases) {
    const TSpread spread = SpreadOf(c.values);
    EXPECT_EQ(spread.min, c.spread.min);
    EXPECT_EQ(spread.median, c.spread.median);
    EXPECT_EQ(spread.max, c.spread.max);
  }
  EXPECT_THROW(SpreadOf({}), std::invalid_argument);
}

TEST(TimingStatisticsTest, SpreadOverFivePercentIsTooWide) {
  struct {
    double min, max;
    bool tooWide;
  } const cases[] = {
      {100, 100, false}, {100, 105, false}, {100, 105.01, true}, {1, 2, true}, {0, 1, true}, {-1, 1, true},
  };
  // The median is set to the minimum, so the 5% is the same share of either: 105 over 100 passes,
  // 105.01 does not.
  for (const auto& c : cases) EXPECT_EQ(SpreadTooWide({c.min, c.min, c.max}), c.tooWide) << c.min << " " << c.max;
}

}  // namespace
