/*
 * Turns aligned per-round costs into a ranking relative to one target. The costs are checked
 * first, since the later steps divide by them and take logarithms. Each target is then reduced to
 * ratios against the baseline and sorted by median, and every two neighbours in that order are
 * compared directly. Holm's correction needs all the p-values at once, so the steps are completed
 * in a second pass.
 */
#include "harness/ranking/paired_ranking.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "harness/statistics/rerun_interval.h"

TRatioEstimate EstimateRatio(const std::vector<double>& ratios, const std::vector<int>& processOf, double rerunDrift) {
  TRatioEstimate estimate{BoxSummaryOf(ratios).median, std::nullopt};
  // Process labels that turn out to name a single process fall through to the interval below, with
  // `processes` and `processSpread` already taken from the rerun result.
  if (!processOf.empty()) {
    const TRerunInterval rerun = RerunInterval(ratios, processOf, rerunDrift);
    estimate.processes = rerun.processes;
    estimate.processSpread = rerun.processSpread;
    if (rerun.processes >= 2) {
      estimate.interval = TMedianInterval{rerun.low, rerun.high, 0.95};
      return estimate;
    }
  }
  if (ratios.size() >= MinimumMedianIntervalSample) estimate.interval = MedianInterval(ratios);
  return estimate;
}

namespace {

std::vector<double> RatiosOf(const std::vector<double>& costs, const std::vector<double>& baseline) {
  std::vector<double> ratios(costs.size());
  for (std::size_t round = 0; round < costs.size(); ++round) ratios[round] = costs[round] / baseline[round];
  return ratios;
}

void RequirePaired(const std::vector<std::vector<double>>& costs, std::size_t baseline,
                   const std::vector<int>& processOf) {
  if (baseline >= costs.size()) throw TWorkbenchError("paired ranking: no baseline among the targets");
  const std::size_t rounds = costs[baseline].size();
  if (rounds == 0) throw TWorkbenchError("paired ranking: no rounds");
  if (!processOf.empty() && processOf.size() != rounds)
    throw TWorkbenchError("paired ranking: not one process for every round");
  for (const std::vector<double>& target : costs) {
    if (target.size() != rounds) throw TWorkbenchError("paired ranking: the targets' rounds differ in number");
    // Written as a negation so that NaN, which fails every comparison, is rejected along with zero
    // and negative costs.
    for (double cost : target)
      if (!(cost > 0) || !std::isfinite(cost)) throw TWorkbenchError("paired ranking: a cost that is not positive");
  }
}

}  // namespace

std::size_t PairsNeededForTests(std::size_t tests) {
  std::size_t pairs = 1;
  // For 2 tests, 6 pairs give 4/64 = 0.0625, still too large, and 7 give 4/128 = 0.03125, so 7 is
  // returned.
  while (2.0 * static_cast<double>(tests) / std::ldexp(1.0, static_cast<int>(pairs)) >= PairedSignificanceLevel)
    ++pairs;
  return pairs;
}

TPairedRanking RankPaired(const std::vector<std::vector<double>>& costs, std::size_t baseline,
                          const std::vector<int>& processOf, double rerunDrift) {
  RequirePaired(costs, baseline, processOf);
  TPairedRanking ranking{baseline, {}, {}, {}, {}};
  for (std::size_t target = 0; target < costs.size(); ++target) {
    ranking.ratios.push_back(RatiosOf(costs[target], costs[baseline]));
    ranking.estimates.push_back(EstimateRatio(ranking.ratios.back(), processOf, rerunDrift));
    ranking.order.push_back(target);
  }
  // Stable, so targets with equal medians keep their input order.
  std::ranges::stable_sort(ranking.order, [&](std::size_t a, std::size_t b) {
    return ranking.estimates[a].median < ranking.estimates[b].median;
  });
  std::vector<double> p;
  for (std::size_t i = 0; i + 1 < ranking.order.size(); ++i) {
    const std::size_t cheaper = ranking.order[i], dearer = ranking.order[i + 1];
    // Divided afresh round by round: the median of these ratios need not equal the quotient of the
    // two targets' medians.
    const std::vector<double> ratios = RatiosOf(costs[dearer], costs[cheaper]);
    std::vector<double> logRatios(ratios.size());
    // Logarithms make 2 and 0.5 equally large with opposite signs, and equal costs a zero
    // difference.
    std::ranges::transform(ratios, logRatios.begin(), [](double ratio) { return std::log(ratio); });
    const TSignedRankResult test = WilcoxonSignedRank(logRatios);
    // The last three fields are placeholders until the loop below.
    ranking.steps.push_back(
        {cheaper, dearer, EstimateRatio(ratios, processOf, rerunDrift), test, 1.0, false, std::nullopt});
    p.push_back(test.p);
  }
  const std::vector<double> adjusted = HolmAdjusted(p);
  const std::size_t needed = PairsNeededForTests(ranking.steps.size());
  for (std::size_t i = 0; i < ranking.steps.size(); ++i) {
    ranking.steps[i].adjustedP = adjusted[i];
    ranking.steps[i].significant = adjusted[i] < PairedSignificanceLevel;
    const TSignedRankResult& test = ranking.steps[i].test;
    if (test.pairs - test.zeros < needed) ranking.steps[i].pairsNeeded = needed;
  }
  return ranking;
}
