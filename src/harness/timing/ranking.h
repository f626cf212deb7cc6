// Rankings within a width from repeated measurements: ordered by the median cost, each pair of
// neighbours either a significant difference (a two-sided Mann-Whitney U test at 0.05, with
// Holm's correction over the pairs of the ranking) or indistinguishable. Two costs below
// resolution are never ranked apart: the data does not show which is the cheaper.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "harness/statistics/sample_statistics.h"
#include "harness/sweeps/validation.h"
#include "harness/timing/conversion_timing.h"

inline constexpr double SignificanceLevel = 0.05;

// A candidate's or a reference's measurements.
struct TRankedRun {
  std::string label;
  TSweepWidth width;
  bool reference;
  TConversionTimings timings;
};

// Neighbours in a ranking: `cheaper` has the lower median.
struct TRankStep {
  std::size_t cheaper;  // indices into the runs
  std::size_t dearer;
  TUTestResult test;
  double adjustedP;     // Holm over the steps of the ranking
  bool significant;
};

struct TRanking {
  TSweepWidth width;
  TCostMeasure measure;
  std::vector<std::size_t> order;  // indices into the runs, cheapest first
  std::vector<TRankStep> steps;    // order.size() - 1 of them
  // Why there are no steps although there are neighbours (samples too small), or empty.
  std::string untested;
};

// One ranking per width present, in the order Extended, Double, Single, by `measure` (a
// nanoseconds measure; the ticks are shown beside it).
std::vector<TRanking> RankWithinWidths(const std::vector<TRankedRun>& runs, TCostMeasure measure);

// The ticks measure that goes with a nanoseconds measure.
TCostMeasure TicksOf(TCostMeasure nanoseconds);
// "in the sweep less the loop" or "on the fixed argument 1234.5677".
std::string MeasureName(TCostMeasure measure);

// "A < B ~ C": '<' a significant difference, '~' indistinguishable.
std::string RankingText(const TRanking& ranking, const std::vector<TRankedRun>& runs);
// "    A vs B: significantly cheaper (U test p = ..., Holm-adjusted ..., U = ...)" or
// "indistinguishable (...)" per step; "    not tested: <why>" when the samples are too small.
std::vector<std::string> StepLines(const TRanking& ranking, const std::vector<TRankedRun>& runs);
nlohmann::ordered_json RankingJson(const TRanking& ranking, const std::vector<TRankedRun>& runs);
