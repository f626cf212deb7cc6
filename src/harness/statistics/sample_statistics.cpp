#include "harness/statistics/sample_statistics.h"

#include <boost/math/distributions/binomial.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Doubles throughout: no promotion to long double, which would run on the x87 under whatever
// control word is loaded.
using TDoublePolicy = boost::math::policies::policy<boost::math::policies::promote_double<false>>;

void RequireValues(const std::vector<double>& values) {
  if (values.empty()) throw std::invalid_argument("no values");
}

// The q-quantile of sorted values, interpolating linearly between order statistics.
double Quantile(const std::vector<double>& sorted, double q) {
  const double position = q * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(position));
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (position - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

}  // namespace

TBoxSummary BoxSummaryOf(std::vector<double> values) {
  RequireValues(values);
  std::ranges::sort(values);
  return {values.front(), Quantile(values, 0.25), Quantile(values, 0.5), Quantile(values, 0.75), values.back()};
}

TMedianInterval MedianInterval(std::vector<double> values, double confidence) {
  const std::size_t n = values.size();
  const double tail = (1 - confidence) / 2;
  const boost::math::binomial_distribution<double, TDoublePolicy> count(static_cast<double>(n), 0.5);
  // P(fewer than k values lie below the median) = P(B <= k - 1): the interval [x(k), x(n+1-k)]
  // misses the median with twice that. The largest k with P(B <= k - 1) <= tail, by bisection
  // (the probability grows with k).
  std::size_t good = 0, bad = n / 2 + 1;
  while (bad - good > 1) {
    const std::size_t k = (good + bad) / 2;
    (boost::math::cdf(count, static_cast<double>(k - 1)) <= tail ? good : bad) = k;
  }
  if (good == 0)
    throw TSampleTooSmall("a " + std::to_string(static_cast<int>(std::lround(confidence * 100))) +
                          "% interval of the median needs at least " + std::to_string(MinimumMedianIntervalSample) +
                          " values (got " + std::to_string(n) + ")");
  std::ranges::sort(values);
  const double miss = 2 * boost::math::cdf(count, static_cast<double>(good - 1));
  return {values[good - 1], values[n - good], 1 - miss};
}

std::vector<double> HolmAdjusted(const std::vector<double>& p) {
  std::vector<std::size_t> order(p.size());
  std::iota(order.begin(), order.end(), 0);
  std::ranges::stable_sort(order, [&](std::size_t x, std::size_t y) { return p[x] < p[y]; });
  std::vector<double> adjusted(p.size());
  double running = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    running = std::max(running, std::min(1.0, static_cast<double>(p.size() - i) * p[order[i]]));
    adjusted[order[i]] = running;
  }
  return adjusted;
}
