#include "harness/statistics/timing_statistics.h"

#include <algorithm>
#include <stdexcept>

TSpread SpreadOf(std::vector<double> values) {
  if (values.empty()) throw std::invalid_argument("SpreadOf: no values");
  std::ranges::sort(values);
  const std::size_t middle = values.size() / 2;
  const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  return {values.front(), median, values.back()};
}

bool SpreadTooWide(const TSpread& spread) {
  // A non-positive minimum has no meaningful ratio: the timings cannot be trusted either.
  return spread.min <= 0 || spread.Ratio() > SpreadWarningRatio;
}
