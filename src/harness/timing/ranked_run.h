// What a ranking ranks: a candidate's or a reference's repeated measurements (the rankings
// themselves: ratio_ranking.h).
#pragma once

#include <string>
#include <vector>

#include "harness/sweeps/validation.h"
#include "harness/timing/conversion_timing.h"

struct TRankedRun {
  std::string label;
  TSweepWidth width;
  bool reference;
  TConversionTimings timings;
};
