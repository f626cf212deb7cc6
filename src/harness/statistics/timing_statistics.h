// Minimum, median and maximum of repeated measurements, and when their spread is too wide to
// trust.
#pragma once

#include <vector>

struct TSpread {
  double min;
  double median;  // the middle value, or the mean of the two middle values
  double max;

  // max / min: how far apart the fastest and the slowest repetition lie.
  double Ratio() const { return max / min; }
};

// The spread of `values`, which must not be empty.
TSpread SpreadOf(std::vector<double> values);

// Repetitions of a loop whose max / min exceeds this are flagged as untrustworthy.
inline constexpr double SpreadWarningRatio = 1.05;

// True when the spread of positive timings exceeds SpreadWarningRatio.
bool SpreadTooWide(const TSpread& spread);
