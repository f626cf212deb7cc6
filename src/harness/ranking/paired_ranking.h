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

#include "harness/statistics/paired_statistics.h"
#include "harness/statistics/sample_statistics.h"

inline constexpr double PairedSignificanceLevel = 0.05;

// The median of per-round ratios and its 95% interval. From rounds of several processes, the
// interval a rerun's median falls in (rerun_interval.h); from the rounds of one process, from
// MinimumMedianIntervalSample rounds on, the interval of this process's median (exact order
// statistics), which a rerun in a fresh process need not fall in.
struct TRatioEstimate {
  double median;
  std::optional<TMedianInterval> interval;
  std::size_t processes = 1;
  double processSpread = 0;  // the largest process's median over the smallest, less one
};
// Of ratios that must not be empty; `processOf[round]` the process of each round, or empty for
// rounds of one process; `rerunDrift` the drift between reruns the interval of several processes
// also holds (rerun_interval.h).
TRatioEstimate EstimateRatio(const std::vector<double>& ratios, const std::vector<int>& processOf = {},
                             double rerunDrift = 0);

// Neighbours in a paired ranking.
struct TPairedStep {
  std::size_t cheaper;  // indices into the targets
  std::size_t dearer;
  TRatioEstimate ratio;    // dearer / cheaper, per round
  TSignedRankResult test;  // on log(dearer / cheaper) per round
  double adjustedP;        // Holm over the steps of the ranking
  bool significant;
  // Too few pairs (rounds less their zero differences) for the test to reach the level at all:
  // with n pairs of one sign its smallest p is 2 / 2^n, times Holm's factor. Then the pairs it
  // needs; the step is neither significant nor "indistinguishable", only untested.
  std::optional<std::size_t> pairsNeeded;
};

// The fewest pairs whose smallest two-sided p, times `tests` (Holm's largest factor over a
// ranking of that many steps), is below PairedSignificanceLevel.
std::size_t PairsNeededForTests(std::size_t tests);

struct TPairedRanking {
  std::size_t baseline;
  std::vector<std::vector<double>> ratios;  // per target, per round: its cost / the baseline's
  std::vector<TRatioEstimate> estimates;    // per target, of `ratios`
  std::vector<std::size_t> order;           // cheapest first by the median ratio
  std::vector<TPairedStep> steps;           // order.size() - 1 of them
};

// `costs[target][round]`: one positive cost per round for each target, the rounds aligned (the
// k-th value of every target measured in the same round), at least one round (the intervals
// from MinimumMedianIntervalSample on); `processOf[round]` the process each round ran in, or
// empty for one; `rerunDrift` as for EstimateRatio. Throws TWorkbenchError for costs that are not
// of that form.
TPairedRanking RankPaired(const std::vector<std::vector<double>>& costs, std::size_t baseline,
                          const std::vector<int>& processOf = {}, double rerunDrift = 0);
