/*
 * Reduces repeated loop measurements to one figure per repetition and judges how far those figures
 * can be relied on. TConversionTimings keeps the loops as measured; Values derives a number from
 * each stored cost through the function FigureOf picks for the measure, and EstimateCost then
 * decides whether such a cost stands clear of zero. SpreadWarning bypasses those figures and
 * compares the loops' whole times between repetitions.
 */
#include "harness/timing/conversion_timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "core/text_format.h"

namespace {

using TCostFigure = std::function<double(const TConversionCost&)>;

// A span without steps gives 0.0 instead of a division by zero; 3000 ns over 1000 steps give 3.0.
double PerStep(const TLoopSpan& span, std::int64_t amount) {
  return span.steps > 0 ? static_cast<double>(amount) / static_cast<double>(span.steps) : 0.0;
}

}  // namespace

double TCostEstimate::UpTo() const { return std::max(0.0, interval ? interval->high : spread.max); }

TCostEstimate EstimateCost(const std::vector<double>& values) {
  TCostEstimate cost{SpreadOf(values), std::nullopt, false};
  if (values.size() >= MinimumMedianIntervalSample) cost.interval = MedianInterval(values);
  // Without an interval a single value at or below zero is enough to leave the cost unresolved:
  // 0.4, 0.5 and -0.1 fail on the -0.1. With an interval, one stray negative value does no harm as
  // long as the low end stays above zero.
  cost.resolved = cost.interval ? cost.interval->low > 0 : cost.spread.min > 0;
  return cost;
}

// The window runs grow only here, so after short trials windowRuns_ holds fewer entries than
// costs_.
void TConversionTimings::Add(const TConversionCost& cost, double windowRunNanosecondsPerConversion) {
  costs_.push_back(cost);
  windowRuns_.push_back(windowRunNanosecondsPerConversion);
}

namespace {

TSpread SpreadOver(const std::vector<TConversionCost>& costs, const TCostFigure& figure) {
  std::vector<double> values;
  for (const TConversionCost& cost : costs) values.push_back(figure(cost));
  return SpreadOf(values);
}

// std::function calls a pointer to a const member function with the cost as its object, so these
// and the lambdas below share one type.
const TCostFigure LessLoopNanoseconds = &TConversionCost::Nanoseconds;
const TCostFigure LessLoopTicks = &TConversionCost::Ticks;
const TCostFigure FixedNanoseconds = &TConversionCost::FixedNanoseconds;
const TCostFigure FixedTicks = &TConversionCost::FixedTicks;
const TCostFigure LoopNanosecondsPerStep = [](const TConversionCost& c) {
  return PerStep(c.baseline, c.baseline.nanoseconds);
};
const TCostFigure LoopTicksPerStep = [](const TConversionCost& c) { return PerStep(c.baseline, c.baseline.ticks); };

const TCostFigure& FigureOf(TCostMeasure measure) {
  switch (measure) {
    case TCostMeasure::LessLoopNanoseconds:
      return LessLoopNanoseconds;
    case TCostMeasure::LessLoopTicks:
      return LessLoopTicks;
    case TCostMeasure::FixedNanoseconds:
      return FixedNanoseconds;
    case TCostMeasure::FixedTicks:
      return FixedTicks;
    case TCostMeasure::LoopNanosecondsPerStep:
      return LoopNanosecondsPerStep;
    case TCostMeasure::LoopTicksPerStep:
      // The last measure leaves the switch for the return below it, which gives the function a
      // result on every path. A new measure without a case of its own would also get the loop's
      // ticks per step.
      break;
  }
  return LoopTicksPerStep;
}

}  // namespace

std::vector<double> TConversionTimings::Values(TCostMeasure measure) const {
  std::vector<double> values;
  for (const TConversionCost& cost : costs_) values.push_back(FigureOf(measure)(cost));
  return values;
}

std::optional<std::string> TConversionTimings::SpreadWarning(std::string_view label) const {
  if (costs_.size() < 2) return std::nullopt;
  const std::pair<const char*, TSpread> loops[] = {
      {"window run", SpreadOf(windowRuns_)},
      {"sweep", SpreadOver(costs_, [](const TConversionCost& c) { return double(c.sweep.nanoseconds); })},
      {"baseline", SpreadOver(costs_, [](const TConversionCost& c) { return double(c.baseline.nanoseconds); })},
      {"fixed argument", SpreadOver(costs_, [](const TConversionCost& c) { return double(c.fixed.nanoseconds); })},
  };
  std::string wide;
  // A ratio of 1.083 is written as 8.3%, and loops within the threshold are left out of the text.
  for (const auto& [name, spread] : loops)
    if (SpreadTooWide(spread))
      wide += (wide.empty() ? "" : ", ") + std::string(name) + Format(" %.1f%%", (spread.Ratio() - 1) * 100);
  if (wide.empty()) return std::nullopt;
  // The threshold as a whole number: printf rounds by the x87 rounding control, and under
  // rounding up 5.000000000000004 would read "6".
  return std::string(label) +
         Format(": repeated runs differ by more than %ld%% (max/min): ", std::lround((SpreadWarningRatio - 1) * 100)) +
         wide;
}
