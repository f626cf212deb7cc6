// The interval a rerun's median falls in, when the values came from several processes. A
// process can hold a state of its own for all of its values (where its code and data lie, what
// the predictors learnt, the CPU and its neighbours), so the spread between processes is not the
// spread within one, and an interval from the values of one process alone is too narrow for a
// rerun in a fresh one. Here the processes are the unit: a resampling of the processes, and of
// the values within each resampled process, gives the standard error of the median of all, on
// the log scale (the values are ratios: a process twice as dear and one half as dear are as far
// from the rest); a rerun's median differs from this one by that error on both sides, so the
// interval is the median times and divided by the exponential of Student's t (the processes less
// one degrees of freedom) times the root of two times that error. A rerun also differs by what
// no run of a few seconds sees between its processes: the minutes between them, the CPU it was
// given, how often its processes meet a dearer state. That drift is the caller's (it is measured
// per measure, from series of reruns) and is added to the half-width (on the log scale, as the
// root of the sum of their squares). All arithmetic is in SSE doubles.
#pragma once

#include <cstddef>
#include <vector>

inline constexpr int RerunResamples = 2000;

struct TRerunInterval {
  double median;  // of all the values
  double low;
  double high;
  std::size_t processes;  // the distinct processes among the groups
  // Between the processes: the largest of their medians over the smallest, less one.
  double processSpread;
};

// values[i] came from process groups[i] (any numbers; the same size as `values`, which must not
// be empty, and positive); `drift` the drift between reruns that one run cannot see, as a
// fraction of the ratio (0 or more). Needs two processes or more for an interval (low == high ==
// median with one). The resampling is seeded from the values' count, so that a document gives
// the same interval every time it is read.
TRerunInterval RerunInterval(const std::vector<double>& values, const std::vector<int>& groups, double drift);
