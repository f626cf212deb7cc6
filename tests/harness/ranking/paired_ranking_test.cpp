// Paired rankings from given per-round costs: a drift of the machine that hits every target of a
// round alike leaves the ratios and the ranking as they are.
#include "harness/ranking/paired_ranking.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/errors.h"
#include "harness/statistics/rerun_interval.h"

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

// Five pairs all of one sign give the signed-rank test a smallest two-sided p of 1/16: no
// difference, however large, can be significant, so the step is untested, not "indistinguishable".
TEST(PairedRankingTest, TooFewPairsAreUntestedAndSayHowManyAreNeeded) {
  const std::vector<double> base{1, 1.01, 0.99, 1, 1.02}, dear{1.6, 1.62, 1.58, 1.61, 1.63};
  const TPairedRanking five = RankPaired({base, dear}, 0);
  ASSERT_EQ(five.steps.size(), 1u);
  EXPECT_FALSE(five.steps[0].significant);
  EXPECT_EQ(five.steps[0].pairsNeeded, 6u);
  // Six pairs can reach the level with one test, and do here; with two tests Holm needs seven.
  const TPairedRanking six = RankPaired({{1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2.1}}, 0);
  EXPECT_FALSE(six.steps[0].pairsNeeded);
  EXPECT_TRUE(six.steps[0].significant);
  EXPECT_EQ(PairsNeededForTests(1), 6u);
  EXPECT_EQ(PairsNeededForTests(2), 7u);
  EXPECT_EQ(PairsNeededForTests(6), 8u);
}

// Rounds from several processes: a process whose rounds all sit 3% above the other's (a state of
// that process) widens the interval past what either process's rounds show, enough to cover a
// rerun's median.
TEST(PairedRankingTest, ProcessesAreTheUnitOfTheIntervals) {
  std::vector<double> base, same, other;
  std::vector<int> process;
  for (int p = 0; p < 4; ++p)
    for (int round = 0; round < 20; ++round) {
      const double wobble = 1 + 0.001 * (((round * 7 + p * 3) % 9) - 4);
      base.push_back(10);
      same.push_back(10 * wobble * (p == 3 ? 1.03 : 1.0));
      other.push_back(10 * (1 + 0.001 * (((round * 5 + p) % 9) - 4)));
      process.push_back(p);
    }
  const TPairedRanking pooled = RankPaired({base, same, other}, 0);
  const TPairedRanking split = RankPaired({base, same, other}, 0, process);
  const TRatioEstimate& one = pooled.estimates[1];
  const TRatioEstimate& four = split.estimates[1];
  EXPECT_EQ(one.processes, 1u);
  EXPECT_EQ(four.processes, 4u);
  EXPECT_NEAR(four.processSpread, 0.03, 0.006);
  ASSERT_TRUE(one.interval && four.interval);
  EXPECT_LT(one.interval->high, 1.01);
  EXPECT_GT(four.interval->high, 1.015);
  EXPECT_LE(four.interval->low, four.median);
  EXPECT_THROW(RankPaired({base, same}, 0, std::vector<int>(3, 0)), TWorkbenchError);
}

// Processes that agree to the last digit still leave what no run sees between its processes,
// the drift between reruns minutes apart: the interval is never narrower than that.
TEST(PairedRankingTest, ARerunIntervalHoldsTheDriftBetweenReruns) {
  std::vector<int> process;
  for (int p = 0; p < 4; ++p) process.insert(process.end(), 10, p);
  for (double drift : {0.0, 0.0035, 0.0075}) {
    const TPairedRanking ranking =
        RankPaired({std::vector<double>(40, 8), std::vector<double>(40, 10)}, 0, process, drift);
    const TRatioEstimate& ratio = ranking.estimates[1];
    ASSERT_TRUE(ratio.interval);
    EXPECT_DOUBLE_EQ(ratio.median, 1.25);
    EXPECT_NEAR(ratio.interval->low, 1.25 / (1 + drift), 1e-12) << drift;
    EXPECT_NEAR(ratio.interval->high, 1.25 * (1 + drift), 1e-12) << drift;
  }
}

}  // namespace
