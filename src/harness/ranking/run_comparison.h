// Comparisons across runs made on separate occasions. The machine's speed changes between them
// (by 30% within an afternoon on a shared machine), so absolute costs of two runs compare the
// machine as much as the code; a target's ratio to a baseline measured in the same rounds does
// not. Runs, not trials, are the unit: a change is called only when the two sides' intervals
// lie apart and the change exceeds the noise floor, the spread seen between runs of one side.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "harness/ranking/paired_ranking.h"

// The floor when no side has two runs to measure it from: a ratio that moves less than this
// between two runs of the same build is what the method cannot tell from noise.
inline constexpr double DefaultNoiseFloor = 0.02;

// One side (BASE or NEW) of one target: the median ratio over the side's runs (the median of the
// runs' medians) and the span of their intervals (a run too short for an interval contributes its
// smallest and largest ratio).
struct TSideRatio {
  double median;
  double low;
  double high;
  std::size_t runs;
};
// Of each run's per-round ratios; at least one run, none empty; `processOf[run]` the process of
// each of its rounds, or empty (or missing) for a run of one process; `rerunDrift` as for
// EstimateRatio.
TSideRatio SideRatioOf(const std::vector<std::vector<double>>& runs,
                       const std::vector<std::vector<int>>& processOf = {}, double rerunDrift = 0);

// The noise between runs of one side: over every group (one target's median ratios in the runs
// of one side) with two runs or more, the largest max / min - 1. None without such a group.
std::optional<double> MeasuredNoiseFloor(const std::vector<std::vector<double>>& groups);

enum class TChangeVerdict { Faster, Slower, NoChange };

struct TRatioChange {
  TSideRatio base;
  TSideRatio next;
  double change;  // next.median / base.median - 1
  TChangeVerdict verdict;
};
// Slower: NEW's interval lies wholly above BASE's and the change exceeds `floor`; faster the other
// way round; otherwise no change beyond the noise.
TRatioChange CompareSides(const TSideRatio& base, const TSideRatio& next, double floor);
