#include "harness/statistics/paired_statistics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

double NormalUpperTail(double z) { return 0.5 * std::erfc(z / std::sqrt(2.0)); }

}  // namespace

TSignedRankResult WilcoxonSignedRank(const std::vector<double>& differences) {
  std::vector<double> nonzero;
  for (double d : differences)
    if (d != 0) nonzero.push_back(d);
  TSignedRankResult result{differences.size(), differences.size() - nonzero.size(), 0, 1.0, true};
  const std::size_t n = nonzero.size();
  if (n == 0) return result;

  // Ranks of |d|, 1..n, tied values sharing their mean rank; kept doubled, which makes every
  // rank a whole number (a mean of ranks i..j is (i + j) / 2) for the exact distribution.
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::ranges::sort(order, [&](std::size_t x, std::size_t y) { return std::fabs(nonzero[x]) < std::fabs(nonzero[y]); });
  std::vector<std::size_t> doubledRank(n);
  double tieTerm = 0;  // sum of t^3 - t over groups of t tied values
  for (std::size_t first = 0; first < n;) {
    std::size_t last = first;
    while (last + 1 < n && std::fabs(nonzero[order[last + 1]]) == std::fabs(nonzero[order[first]])) ++last;
    for (std::size_t i = first; i <= last; ++i) doubledRank[order[i]] = first + last + 2;
    const double t = static_cast<double>(last - first + 1);
    tieTerm += t * t * t - t;
    first = last + 1;
  }
  std::size_t doubledWPlus = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (nonzero[i] > 0) doubledWPlus += doubledRank[i];
  result.wPlus = static_cast<double>(doubledWPlus) / 2;

  if (n <= ExactSignedRankLimit) {
    // Under the null hypothesis every rank carries either sign with probability 1/2, alone:
    // the distribution of the doubled W+ by adding one rank after another, each step halving.
    // Every term is positive, so nothing cancels.
    const std::size_t top = n * (n + 1);  // the doubled sum of all ranks
    std::vector<double> probability(top + 1, 0.0);
    probability[0] = 1;
    std::size_t reach = 0;
    for (std::size_t rank : doubledRank) {
      for (std::size_t w = reach + rank; w >= rank; --w) probability[w] = (probability[w] + probability[w - rank]) / 2;
      for (std::size_t w = std::min(rank, reach + 1); w-- > 0;) probability[w] /= 2;
      reach += rank;
    }
    const double lower = std::accumulate(probability.begin(), probability.begin() + doubledWPlus + 1, 0.0);
    const double upper = std::accumulate(probability.begin() + doubledWPlus, probability.end(), 0.0);
    result.p = std::min(1.0, 2 * std::min(lower, upper));
    return result;
  }
  const double count = static_cast<double>(n);
  const double mean = count * (count + 1) / 4;
  const double variance = count * (count + 1) * (2 * count + 1) / 24 - tieTerm / 48;
  result.exact = false;
  if (variance <= 0) return result;
  const double z = (std::fabs(result.wPlus - mean) - 0.5) / std::sqrt(variance);
  result.p = z <= 0 ? 1.0 : std::min(1.0, 2 * NormalUpperTail(z));
  return result;
}
