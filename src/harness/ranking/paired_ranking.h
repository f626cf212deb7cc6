// Rankings on what one round pairs: every target of a width runs once per round, within a few
// milliseconds, so a change of the machine's speed hits all of that round alike. Per round,
// each target's cost divided by the baseline's cost of the same round is free of it; the
// median of those ratios, with its 95% interval, is the target's figure, and neighbours in the
// ranking are told apart by the signed-rank test on the per-round log ratios of the two, with
// Holm's correction over the pairs of the ranking.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "harness/statistics/sample_statistics.h"
#include "harness/statistics/paired_statistics.h"

inline constexpr double PairedSignificanceLevel = 0.05;

// The median of per-round ratios and, from MinimumMedianIntervalSample rounds on, its 95%
// interval (exact order statistics).
struct TRatioEstimate {
  double median;
  std::optional<TMedianInterval> interval;
};
// Of ratios that must not be empty.
TRatioEstimate EstimateRatio(const std::vector<double>& ratios);

// Neighbours in a paired ranking.
struct TPairedStep {
  std::size_t cheaper;  // indices into the targets
  std::size_t dearer;
  TRatioEstimate ratio;  // dearer / cheaper, per round
  TSignedRankResult test;  // on log(dearer / cheaper) per round
  double adjustedP;        // Holm over the steps of the ranking
  bool significant;
};

struct TPairedRanking {
  std::size_t baseline;
  std::vector<std::vector<double>> ratios;  // per target, per round: its cost / the baseline's
  std::vector<TRatioEstimate> estimates;    // per target, of `ratios`
  std::vector<std::size_t> order;           // cheapest first by the median ratio
  std::vector<TPairedStep> steps;           // order.size() - 1 of them
};

// `costs[target][round]`: one positive cost per round for each target, the rounds aligned (the
// k-th value of every target measured in the same round), at least one round (the intervals
// from MinimumMedianIntervalSample on). Throws TWorkbenchError for costs that are not of that form.
TPairedRanking RankPaired(const std::vector<std::vector<double>>& costs, std::size_t baseline);
