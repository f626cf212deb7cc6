// Distribution-free statistics of timing samples: the five numbers of a box plot, a confidence
// interval of the median from order statistics, the two-sided Mann-Whitney U test and Holm's
// correction for testing several pairs at once. All arithmetic is in SSE doubles, so the x87
// control word a benchmark runs under does not touch it.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

// A sample too small for what was asked of it; the message says how many values are needed.
class TSampleTooSmall : public std::invalid_argument {
 public:
  explicit TSampleTooSmall(const std::string& message) : std::invalid_argument(message) {}
};

// The fewest values for a 95% interval of the median: with five, even the widest interval
// (minimum to maximum) covers the median with probability 1 - 2/32 < 95%.
inline constexpr std::size_t MinimumMedianIntervalSample = 6;
// The fewest values in each sample for the U test: with 4 and 4 the smallest two-sided p-value
// is 2/70, the first below 0.05.
inline constexpr std::size_t MinimumUTestSample = 4;

// Minimum, quartiles (linear interpolation between order statistics), median, maximum.
struct TBoxSummary {
  double min;
  double q1;
  double median;
  double q3;
  double max;
};
// Of a sample that must not be empty (std::invalid_argument otherwise).
TBoxSummary BoxSummaryOf(std::vector<double> values);

// [low, high] = [x(k), x(n+1-k)], the order statistics with the largest k whose interval covers
// the median with probability `coverage` >= the confidence asked for.
struct TMedianInterval {
  double low;
  double high;
  double coverage;
};
// Throws TSampleTooSmall for fewer than MinimumMedianIntervalSample values (at 95%).
TMedianInterval MedianInterval(std::vector<double> values, double confidence = 0.95);

struct TUTestResult {
  double u;       // U of the first sample: pairs (a, b) with a > b, ties counting a half
  double p;       // two-sided
  bool exact;     // the exact distribution of U, rather than the normal approximation
};
// The two-sided Mann-Whitney U test of `a` against `b`. Exact when no value is tied and the
// samples are small (sizes' product at most ExactUTestLimit); otherwise the normal approximation
// with the tie correction of the variance and a continuity correction of 1/2. Throws
// TSampleTooSmall when either sample has fewer than MinimumUTestSample values.
TUTestResult MannWhitneyU(const std::vector<double>& a, const std::vector<double>& b);
inline constexpr std::size_t ExactUTestLimit = 2500;

// Holm's step-down adjustment of p-values for a family of tests, in the order given: a test is
// significant at level alpha when its adjusted p-value is below alpha.
std::vector<double> HolmAdjusted(const std::vector<double>& p);
