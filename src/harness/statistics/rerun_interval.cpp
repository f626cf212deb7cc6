/*
 * Computes the median of all values and a 95% interval for a rerun's median, by resampling
 * processes and then values within them. The logs grouped by process feed the resampling, whose
 * spread of medians becomes a half-width on the log scale; the exponential turns that back into a
 * factor on the median.
 */
#include "harness/statistics/rerun_interval.h"

#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <stdexcept>

#include "harness/statistics/sample_statistics.h"

namespace {

using TDoublePolicy = boost::math::policies::policy<boost::math::policies::promote_double<false>>;

// Reorders its argument, which must not be empty, so callers pass copies or scratch vectors.
double MedianOf(std::vector<double>& values) {
  const std::size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
  const double upper = values[middle];
  if (values.size() % 2 == 1) return upper;
  // nth_element leaves nothing larger in front of the middle, so the lower middle value is the
  // maximum there: 1, 2, 3, 4 give (2 + 3) / 2.
  return (*std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle)) + upper) / 2;
}

}  // namespace

TRerunInterval RerunInterval(const std::vector<double>& values, const std::vector<int>& groups, double drift) {
  if (values.empty() || values.size() != groups.size())
    throw std::invalid_argument("a rerun interval needs one process per value, and values");
  // Written as a negation so that NaN is refused too.
  if (!(drift >= 0) || !std::isfinite(drift))
    throw std::invalid_argument("a rerun interval needs a drift of 0 or more");
  for (double value : values)
    if (!(value > 0) || !std::isfinite(value)) throw std::invalid_argument("a rerun interval needs positive ratios");
  std::map<int, std::vector<double>> byProcess;
  for (std::size_t i = 0; i < values.size(); ++i) byProcess[groups[i]].push_back(std::log(values[i]));
  std::vector<std::vector<double>> processes;
  for (auto& [group, own] : byProcess) processes.push_back(std::move(own));

  std::vector<double> all = values;
  const double median = MedianOf(all);
  std::vector<double> medians;
  for (std::vector<double> own : processes) medians.push_back(std::exp(MedianOf(own)));
  const auto [smallest, largest] = std::ranges::minmax(medians);
  TRerunInterval interval{median, median, median, processes.size(), largest / smallest - 1};
  // One process would leave Student's t zero degrees of freedom.
  if (processes.size() < 2) return interval;

  std::mt19937_64 random(values.size());
  std::uniform_int_distribution<std::size_t> pickProcess(0, processes.size() - 1);
  std::vector<double> pooled, resampled;
  double sum = 0, sumOfSquares = 0;
  for (int resample = 0; resample < RerunResamples; ++resample) {
    pooled.clear();
    for (std::size_t p = 0; p < processes.size(); ++p) {
      // Drawn with replacement, so a process can come up several times or not at all.
      const std::vector<double>& own = processes[pickProcess(random)];
      std::uniform_int_distribution<std::size_t> pickValue(0, own.size() - 1);
      for (std::size_t v = 0; v < own.size(); ++v) pooled.push_back(own[pickValue(random)]);
    }
    const double m = MedianOf(pooled);
    sum += m;
    sumOfSquares += m * m;
  }
  const double mean = sum / RerunResamples;
  // Rounding can take the variance slightly below zero, which would make the root NaN.
  const double error = std::sqrt(std::max(0.0, sumOfSquares / RerunResamples - mean * mean));
  const boost::math::students_t_distribution<double, TDoublePolicy> t(static_cast<double>(processes.size() - 1));
  // The 0.975 quantile leaves 2.5% on either side.
  const double seen = boost::math::quantile(t, 0.975) * std::sqrt(2.0) * error;
  // With `seen` 0.02 and a drift of 0.1 (log 0.0953), half is about 0.0974, a factor of about
  // 1.102 either way.
  const double half = std::hypot(seen, std::log1p(drift));
  interval.low = median / std::exp(half);
  interval.high = median * std::exp(half);
  return interval;
}
