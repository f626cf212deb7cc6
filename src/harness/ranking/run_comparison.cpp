/*
 * Condenses the runs of each side to a median ratio and an interval, derives a noise floor from
 * how far runs of one side disagree, and judges the difference between two sides. CompareSides
 * works on two results of SideRatioOf and takes the floor as an argument, so the caller decides
 * between a measured and a fixed one.
 */
#include "harness/ranking/run_comparison.h"

#include <algorithm>

TSideRatio SideRatioOf(const std::vector<std::vector<double>>& runs, const std::vector<std::vector<int>>& processOf,
                       double rerunDrift) {
  std::vector<double> medians;
  double low = 0, high = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const TRatioEstimate estimate =
        EstimateRatio(runs[i], i < processOf.size() ? processOf[i] : std::vector<int>{}, rerunDrift);
    const TBoxSummary box = BoxSummaryOf(runs[i]);
    const double runLow = estimate.interval ? estimate.interval->low : box.min;
    const double runHigh = estimate.interval ? estimate.interval->high : box.max;
    medians.push_back(estimate.median);
    // The first run sets both bounds; starting from the initial 0 would hold `low` at 0 for
    // positive ratios.
    low = i == 0 ? runLow : std::min(low, runLow);
    high = i == 0 ? runHigh : std::max(high, runHigh);
  }
  return {BoxSummaryOf(medians).median, low, high, runs.size()};
}

std::optional<double> MeasuredNoiseFloor(const std::vector<std::vector<double>>& groups) {
  std::optional<double> floor;
  for (const std::vector<double>& medians : groups) {
    if (medians.size() < 2) continue;
    const auto [smallest, largest] = std::ranges::minmax(medians);
    floor = std::max(floor.value_or(0.0), largest / smallest - 1);
  }
  return floor;
}

TRatioChange CompareSides(const TSideRatio& base, const TSideRatio& next, double floor) {
  TRatioChange result{base, next, next.median / base.median - 1, TChangeVerdict::NoChange};
  // Medians 1.00 and 1.05 with a floor of 0.02 give Slower if the intervals are 0.99 to 1.01 and
  // 1.04 to 1.06; intervals that touch stay NoChange.
  if (next.low > base.high && result.change > floor) result.verdict = TChangeVerdict::Slower;
  if (next.high < base.low && -result.change > floor) result.verdict = TChangeVerdict::Faster;
  return result;
}
