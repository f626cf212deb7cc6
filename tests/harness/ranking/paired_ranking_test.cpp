// Paired rankings from given per-round costs: a drift of the machine that hits every target of a
// round alike leaves the ratios and the ranking as they are.
#include "harness/ranking/paired_ranking.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/errors.h"

namespace {

// 40 rounds of a machine whose speed drifts by a factor of 3 over the run, with a small
// deterministic wobble per target and round.
std::vector<double> Costs(double cost, int seed) {
  std::vector<double> values;
  for (int round = 0; round < 40; ++round) {
    const double machine = 1 + 2.0 * round / 39;
    const double wobble = 1 + 0.002 * (((round * 7 + seed * 3) % 9) - 4);
    values.push_back(cost * machine * wobble);
  }
  return values;
}

TEST(PairedRankingTest, RatiosSurviveTheMachinesDrift) {
  // The baseline, one 5% dearer, one equal to the baseline but for the wobble, one 2% cheaper.
  const TPairedRanking ranking = RankPaired({Costs(10, 0), Costs(10.5, 1), Costs(10, 2), Costs(9.8, 3)}, 0);
  ASSERT_EQ(ranking.estimates.size(), 4u);
  EXPECT_EQ(ranking.estimates[0].median, 1.0);
  EXPECT_NEAR(ranking.estimates[1].median, 1.05, 0.01);
  EXPECT_NEAR(ranking.estimates[3].median, 0.98, 0.01);
  for (const TRatioEstimate& estimate : ranking.estimates) {
    ASSERT_TRUE(estimate.interval);
    EXPECT_LE(estimate.interval->low, estimate.median);
    EXPECT_GE(estimate.interval->high, estimate.median);
    EXPECT_LT(estimate.interval->high - estimate.interval->low, 0.02);
  }
  EXPECT_EQ(ranking.order.front(), 3u);
  EXPECT_EQ(ranking.order.back(), 1u);
  ASSERT_EQ(ranking.steps.size(), 3u);
  for (const TPairedStep& step : ranking.steps) {
    const bool sameCost = (step.cheaper == 0 && step.dearer == 2) || (step.cheaper == 2 && step.dearer == 0);
    EXPECT_EQ(step.significant, !sameCost) << step.cheaper << " " << step.dearer << " p " << step.adjustedP;
    EXPECT_GE(step.adjustedP, step.test.p);
    EXPECT_EQ(step.test.pairs, 40u);
  }
}

TEST(PairedRankingTest, RefusesCostsThatAreNotPaired) {
  const std::vector<double> six(6, 1.0);
  EXPECT_THROW(RankPaired({six, std::vector<double>(5, 1.0)}, 0), TWorkbenchError);
  EXPECT_THROW(RankPaired({std::vector<double>{}, std::vector<double>{}}, 0), TWorkbenchError);
  // A few rounds rank without intervals.
  const TPairedRanking few = RankPaired({{1, 1}, {2, 2.2}}, 0);
  EXPECT_FALSE(few.estimates[1].interval);
  EXPECT_NEAR(few.estimates[1].median, 2.1, 1e-12);
  EXPECT_THROW(RankPaired({six, {1, 1, 1, 0, 1, 1}}, 0), TWorkbenchError);
  EXPECT_THROW(RankPaired({six, {1, 1, 1, NAN, 1, 1}}, 0), TWorkbenchError);
  EXPECT_THROW(RankPaired({six}, 1), TWorkbenchError);
  EXPECT_NO_THROW(RankPaired({six}, 0));
}

}  // namespace
