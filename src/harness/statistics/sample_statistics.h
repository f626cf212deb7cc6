// Distribution-free statistics of timing samples: the five numbers of a box plot, a confidence
// interval of the median from order statistics and Holm's correction for testing several pairs
// at once. All arithmetic is in SSE doubles, so the x87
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

// Holm's step-down adjustment of p-values for a family of tests, in the order given: a test is
// significant at level alpha when its adjusted p-value is below alpha.
std::vector<double> HolmAdjusted(const std::vector<double>& p);
