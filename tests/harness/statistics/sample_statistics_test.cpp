// The statistics of the rankings on fixed data. The expected intervals and quartiles were
// computed once with SciPy 1.10 and NumPy (Debian's python3-scipy):
//   the median interval [x(k), x(n+1-k)] for the largest k with scipy.stats.binom.cdf(k-1, n, .5)
//     <= 0.025, and its coverage 1 - 2 binom.cdf(k-1, n, .5)
//   numpy.percentile(x, [0, 25, 50, 75, 100]) (linear interpolation)
#include "harness/statistics/sample_statistics.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

std::vector<double> Generated(int count, const std::function<double(int)>& value) {
  std::vector<double> values;
  for (int i = 0; i < count; ++i) values.push_back(value(i));
  return values;
}

TEST(SampleStatisticsTest, MedianIntervalFromOrderStatistics) {
  struct {
    std::vector<double> values;
    double low, high, coverage;
  } const cases[] = {
      {{3, 1, 4, 1.5, 9, 2.6}, 1, 9, 0.96875},
      {{5, 3, 8, 1, 9, 2, 7, 4, 6, 10}, 2, 9, 0.978515625},
      {Generated(100, [](int i) { return (i * 37) % 101 + 0.5; }), 39.5, 60.5, 0.9647997997822951},
      {Generated(1000, [](int i) { return (i * 13) % 1009; }), 468, 531, 0.9537088026395019},
  };
  for (const auto& c : cases) {
    const TMedianInterval interval = MedianInterval(c.values);
    EXPECT_EQ(interval.low, c.low) << c.values.size();
    EXPECT_EQ(interval.high, c.high) << c.values.size();
    EXPECT_NEAR(interval.coverage, c.coverage, 1e-12) << c.values.size();
  }
  try {
    MedianInterval({1, 2, 3, 4, 5});
    FAIL() << "five values accepted";
  } catch (const TSampleTooSmall& error) {
    EXPECT_STREQ(error.what(), "a 95% interval of the median needs at least 6 values (got 5)");
  }
}

TEST(SampleStatisticsTest, BoxSummaryQuartiles) {
  struct {
    std::vector<double> values;
    TBoxSummary box;
  } const cases[] = {
      {{3, 1, 4, 1.5, 9, 2.6}, {1, 1.775, 2.8, 3.75, 9}},
      {{7}, {7, 7, 7, 7, 7}},
      {{5, 3, 8, 1, 9, 2, 7, 4, 6, 10}, {1, 3.25, 5.5, 7.75, 10}},
  };
  for (const auto& c : cases) {
    const TBoxSummary box = BoxSummaryOf(c.values);
    EXPECT_DOUBLE_EQ(box.min, c.box.min);
    EXPECT_DOUBLE_EQ(box.q1, c.box.q1);
    EXPECT_DOUBLE_EQ(box.median, c.box.median);
    EXPECT_DOUBLE_EQ(box.q3, c.box.q3);
    EXPECT_DOUBLE_EQ(box.max, c.box.max);
  }
  EXPECT_THROW(BoxSummaryOf({}), std::invalid_argument);
}

// Holm by hand: sorted 0.01, 0.03, 0.04 times 3, 2, 1 gives 0.03, 0.06, 0.04, made monotone:
// 0.03, 0.06, 0.06.
TEST(SampleStatisticsTest, HolmAdjustment) {
  const std::vector<double> adjusted = HolmAdjusted({0.01, 0.04, 0.03});
  ASSERT_EQ(adjusted.size(), 3u);
  EXPECT_DOUBLE_EQ(adjusted[0], 0.03);
  EXPECT_DOUBLE_EQ(adjusted[1], 0.06);
  EXPECT_DOUBLE_EQ(adjusted[2], 0.06);
  EXPECT_EQ(HolmAdjusted({0.6, 0.7}), (std::vector<double>{1.0, 1.0}));
  EXPECT_EQ(HolmAdjusted({}), std::vector<double>{});
}

}  // namespace
