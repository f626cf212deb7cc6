#include "harness/statistics/sample_statistics.h"

#include <algorithm>
#include <boost/math/distributions/binomial.hpp>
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

// Ranks 1..n of the pooled values, tied values sharing their mean rank; also the tie term
// sum(t^3 - t) over groups of t tied values.
struct TPooledRanks {
  std::vector<double> ranks;  // in the order of the pooled values
  double tieTerm = 0;
};
TPooledRanks RanksOf(const std::vector<double>& pooled) {
  std::vector<std::size_t> order(pooled.size());
  std::iota(order.begin(), order.end(), 0);
  std::ranges::sort(order, [&](std::size_t x, std::size_t y) { return pooled[x] < pooled[y]; });
  TPooledRanks result{std::vector<double>(pooled.size()), 0};
  for (std::size_t first = 0; first < order.size();) {
    std::size_t last = first;
    while (last + 1 < order.size() && pooled[order[last + 1]] == pooled[order[first]]) ++last;
    const double rank = (static_cast<double>(first + last) + 2) / 2;
    for (std::size_t i = first; i <= last; ++i) result.ranks[order[i]] = rank;
    const double t = static_cast<double>(last - first + 1);
    result.tieTerm += t * t * t - t;
    first = last + 1;
  }
  return result;
}

// The distribution of U for samples of m and n untied values: probability[u], u = 0..m*n.
// The largest of the m + n values belongs to the first sample with probability m / (m + n), and
// then exceeds all n of the second: P[m,n](u) = m/(m+n) P[m-1,n](u-n) + n/(m+n) P[m,n-1](u).
// Every term is positive, so nothing cancels.
std::vector<double> ExactUDistribution(std::size_t m, std::size_t n) {
  if (m > n) std::swap(m, n);  // the distribution is the same either way round
  // previous[a] = P[a, b-1], current[a] = P[a, b], each over u = 0..a*b.
  std::vector<std::vector<double>> previous(m + 1), current(m + 1);
  for (std::size_t a = 0; a <= m; ++a) previous[a] = {1.0};  // b = 0: U = 0
  for (std::size_t b = 1; b <= n; ++b) {
    current[0] = {1.0};
    for (std::size_t a = 1; a <= m; ++a) {
      const double total = static_cast<double>(a + b);
      std::vector<double>& p = current[a];
      p.assign(a * b + 1, 0.0);
      const double first = static_cast<double>(a) / total, second = static_cast<double>(b) / total;
      for (std::size_t u = 0; u < current[a - 1].size(); ++u) p[u + b] += first * current[a - 1][u];
      for (std::size_t u = 0; u < previous[a].size(); ++u) p[u] += second * previous[a][u];
    }
    std::swap(previous, current);
  }
  return previous[m];
}

double NormalUpperTail(double z) { return 0.5 * std::erfc(z / std::sqrt(2.0)); }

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
                          "% interval of the median needs at least " +
                          std::to_string(MinimumMedianIntervalSample) + " values (got " + std::to_string(n) + ")");
  std::ranges::sort(values);
  const double miss = 2 * boost::math::cdf(count, static_cast<double>(good - 1));
  return {values[good - 1], values[n - good], 1 - miss};
}

TUTestResult MannWhitneyU(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() < MinimumUTestSample || b.size() < MinimumUTestSample)
    throw TSampleTooSmall("the U test needs at least " + std::to_string(MinimumUTestSample) +
                          " values in each sample (got " + std::to_string(a.size()) + " and " +
                          std::to_string(b.size()) + ")");
  std::vector<double> pooled = a;
  pooled.insert(pooled.end(), b.begin(), b.end());
  const TPooledRanks ranked = RanksOf(pooled);
  const double m = static_cast<double>(a.size()), n = static_cast<double>(b.size());
  const double rankSum = std::accumulate(ranked.ranks.begin(), ranked.ranks.begin() + a.size(), 0.0);
  const double u = rankSum - m * (m + 1) / 2;

  if (ranked.tieTerm == 0 && a.size() * b.size() <= ExactUTestLimit) {
    const std::vector<double> distribution = ExactUDistribution(a.size(), b.size());
    // U is a whole number without ties. Two-sided: twice the smaller tail, at most 1.
    const auto at = static_cast<std::size_t>(u);
    const double lower = std::accumulate(distribution.begin(), distribution.begin() + at + 1, 0.0);
    const double upper = std::accumulate(distribution.begin() + at, distribution.end(), 0.0);
    return {u, std::min(1.0, 2 * std::min(lower, upper)), true};
  }
  const double total = m + n;
  const double variance = m * n / 12 * ((total + 1) - ranked.tieTerm / (total * (total - 1)));
  if (variance <= 0) return {u, 1.0, false};  // every value tied: no evidence of a difference
  const double z = (std::max(u, m * n - u) - m * n / 2 - 0.5) / std::sqrt(variance);
  return {u, std::min(1.0, 2 * NormalUpperTail(z)), false};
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
