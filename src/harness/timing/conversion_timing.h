// What `benchmark --repeat` adds beyond the window's figures: per repetition, the measured
// sweep, its baseline and the fixed-argument loop (harness/loop_timing.h); over the
// repetitions, the cost per conversion less the loop and the fixed-argument throughput in
// nanoseconds and TSC ticks, and warnings when the figures cannot be trusted. Its views (lines,
// JSON and the JSON read back) are conversion_timing_views.h's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/statistics/sample_statistics.h"
#include "harness/statistics/timing_statistics.h"
#include "harness/timing/loop_timing.h"

// A cost per conversion over repeated measurements, as it may be shown. A cost less the loop is
// a difference of two timings and can come out at or below zero when the conversions cost less
// than the loop's own noise: it is then "below resolution", never shown as a negative cost.
struct TCostEstimate {
  TSpread spread;
  std::optional<TMedianInterval> interval;  // from MinimumMedianIntervalSample values on
  // Clearly above zero: the interval's low end, or without an interval every value.
  bool resolved;
  // What a cost below resolution is at most: the interval's high end, or the largest value,
  // and never below zero.
  double UpTo() const;
};
// Of values that must not be empty.
TCostEstimate EstimateCost(const std::vector<double>& values);

// What a short trial or a repetition gives per conversion, and its loop alone per step.
enum class TCostMeasure {
  LessLoopNanoseconds,
  LessLoopTicks,
  FixedNanoseconds,
  FixedTicks,
  LoopNanosecondsPerStep,
  LoopTicksPerStep
};

class TConversionTimings {
 public:
  // One repetition: the measured loops, and the window run's steady-clock nanoseconds per
  // conversion timed around it.
  void Add(const TConversionCost& cost, double windowRunNanosecondsPerConversion);
  // A short trial, which has no window run.
  void Add(const TConversionCost& cost) { costs_.push_back(cost); }

  std::size_t Count() const { return costs_.size(); }
  const std::vector<TConversionCost>& Costs() const { return costs_; }
  // One value per repetition or trial.
  std::vector<double> Values(TCostMeasure measure) const;
  TCostEstimate Estimate(TCostMeasure measure) const { return EstimateCost(Values(measure)); }

  // A warning naming the loops whose repetitions differ by more than 5% (max / min), or none.
  // Needs two repetitions or more.
  std::optional<std::string> SpreadWarning(std::string_view label) const;

 private:
  std::vector<TConversionCost> costs_;
  std::vector<double> windowRuns_;
};
