// What `benchmark --repeat` adds beyond the window's figures: per repetition, the measured
// sweep, its baseline and the fixed-argument loop (harness/loop_timing.h); over the
// repetitions, the cost per conversion less the loop and the fixed-argument throughput in
// nanoseconds and TSC ticks, and warnings when the figures cannot be trusted.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/statistics/sample_statistics.h"
#include "harness/statistics/timing_statistics.h"
#include "harness/timing/loop_timing.h"

// "min A median B max C", three decimals each, and the same three in JSON.
std::string SpreadText(const TSpread& spread);
nlohmann::ordered_json SpreadJson(const TSpread& spread);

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

// A cost in nanoseconds and in TSC ticks: "median A ns (95% interval L to H), median B TSC ticks
// (L to H)" with an interval, "min A median B max C ns, min ... TSC ticks" without, or "below
// resolution (...)" with what it is at most when either is not resolved.
std::string CostText(const TCostEstimate& ns, const TCostEstimate& ticks);
// {"belowResolution": false, the median and interval or min, median and max} or
// {"belowResolution": true, "upTo": ...}; no negative cost either way.
nlohmann::ordered_json CostJson(const TCostEstimate& cost);

// What a short trial or a repetition gives per conversion.
enum class TCostMeasure { LessLoopNanoseconds, LessLoopTicks, FixedNanoseconds, FixedTicks };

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

  // Indented lines under the report line: the cost less the loop, the fixed-argument loop.
  std::vector<std::string> Lines() const;
  nlohmann::ordered_json Json() const;
  // The repetitions or trials of a Json() document back (compare reads them from benchmark and
  // rank documents; the window runs are not in it). A document of another shape throws
  // nlohmann::json::exception, as the reading of the document around it does.
  static TConversionTimings FromJson(const nlohmann::json& document);

  // A warning naming the loops whose repetitions differ by more than 5% (max / min), or none.
  // Needs two repetitions or more.
  std::optional<std::string> SpreadWarning(std::string_view label) const;

 private:
  std::vector<TConversionCost> costs_;
  std::vector<double> windowRuns_;
};
