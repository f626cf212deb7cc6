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

#include "harness/loop_timing.h"
#include "harness/timing_statistics.h"

// "min A median B max C", three decimals each, and the same three in JSON.
std::string SpreadText(const TSpread& spread);
nlohmann::ordered_json SpreadJson(const TSpread& spread);

class TConversionTimings {
 public:
  // One repetition: the measured loops, and the window run's steady-clock nanoseconds per
  // conversion timed around it.
  void Add(const TConversionCost& cost, double windowRunNanosecondsPerConversion);

  // Indented lines under the report line: the cost less the loop, the fixed-argument loop.
  std::vector<std::string> Lines() const;
  nlohmann::ordered_json Json() const;

  // A warning naming the loops whose repetitions differ by more than 5% (max / min), or none.
  // Needs two repetitions or more.
  std::optional<std::string> SpreadWarning(std::string_view label) const;

 private:
  std::vector<TConversionCost> costs_;
  std::vector<double> windowRuns_;
};

// Warnings about the machine for a benchmark on `cpu` (or on every CPU the process may use): a
// frequency governor other than "performance", a TSC that does not tick at a constant rate.
std::vector<std::string> MachineWarnings(std::optional<int> cpu);

// "roundbench-cli: warning: <warning>" on stderr.
void ReportWarning(std::string_view warning);
