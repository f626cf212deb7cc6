#include "harness/timing/conversion_timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "core/shortest_text.h"
#include "core/text_format.h"

namespace {

using TCostFigure = std::function<double(const TConversionCost&)>;

double PerStep(const TLoopSpan& span, std::int64_t amount) {
  return span.steps > 0 ? static_cast<double>(amount) / static_cast<double>(span.steps) : 0.0;
}

nlohmann::ordered_json SpanJson(const TLoopSpan& span) {
  return {{"nanoseconds", span.nanoseconds},
          {"ticks", span.ticks},
          {"steps", span.steps},
          {"conversions", span.conversions}};
}

}  // namespace

std::string SpreadText(const TSpread& spread) {
  return Format("min %.3f median %.3f max %.3f", spread.min, spread.median, spread.max);
}

nlohmann::ordered_json SpreadJson(const TSpread& spread) {
  return {{"min", spread.min}, {"median", spread.median}, {"max", spread.max}};
}

double TCostEstimate::UpTo() const { return std::max(0.0, interval ? interval->high : spread.max); }

TCostEstimate EstimateCost(const std::vector<double>& values) {
  TCostEstimate cost{SpreadOf(values), std::nullopt, false};
  if (values.size() >= MinimumMedianIntervalSample) cost.interval = MedianInterval(values);
  cost.resolved = cost.interval ? cost.interval->low > 0 : cost.spread.min > 0;
  return cost;
}

namespace {

std::string ResolvedText(const TCostEstimate& cost, const char* unit) {
  if (!cost.interval) return SpreadText(cost.spread) + " " + unit;
  return Format("median %.3f %s (95%% interval %.3f to %.3f)", cost.spread.median, unit, cost.interval->low,
                cost.interval->high);
}

}  // namespace

std::string CostText(const TCostEstimate& ns, const TCostEstimate& ticks) {
  if (ns.resolved && ticks.resolved) return ResolvedText(ns, "ns") + ", " + ResolvedText(ticks, "TSC ticks");
  return Format("below resolution (%s %.3f ns, %.3f TSC ticks)",
                ns.interval ? "95% interval of the median up to" : "every repetition up to", ns.UpTo(), ticks.UpTo());
}

nlohmann::ordered_json CostJson(const TCostEstimate& cost) {
  if (!cost.resolved) return {{"belowResolution", true}, {"upTo", cost.UpTo()}};
  if (!cost.interval)
    return {
        {"belowResolution", false}, {"min", cost.spread.min}, {"median", cost.spread.median}, {"max", cost.spread.max}};
  return {{"belowResolution", false},
          {"median", cost.spread.median},
          {"low", cost.interval->low},
          {"high", cost.interval->high},
          {"coverage", cost.interval->coverage}};
}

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
      break;
  }
  return FixedTicks;
}

}  // namespace

std::vector<double> TConversionTimings::Values(TCostMeasure measure) const {
  std::vector<double> values;
  for (const TConversionCost& cost : costs_) values.push_back(FigureOf(measure)(cost));
  return values;
}

std::vector<std::string> TConversionTimings::Lines() const {
  if (costs_.empty()) return {};
  return {
      "  per conversion less the loop: " +
          CostText(Estimate(TCostMeasure::LessLoopNanoseconds), Estimate(TCostMeasure::LessLoopTicks)) +
          Format(" (the loop alone: median %.3f ns, %.3f ticks per step)",
                 SpreadOver(costs_, LoopNanosecondsPerStep).median, SpreadOver(costs_, LoopTicksPerStep).median),
      "  fixed argument " + ShortestText(FixedArgument) + ": " + SpreadText(SpreadOver(costs_, FixedNanoseconds)) +
          " ns, " + SpreadText(SpreadOver(costs_, FixedTicks)) + " TSC ticks per conversion",
  };
}

nlohmann::ordered_json TConversionTimings::Json() const {
  nlohmann::ordered_json runs = nlohmann::ordered_json::array();
  for (const TConversionCost& cost : costs_)
    runs.push_back({{"sweep", SpanJson(cost.sweep)},
                    {"baseline", SpanJson(cost.baseline)},
                    {"fixedArgument", SpanJson(cost.fixed)},
                    {"fixedNsPerConversion", cost.FixedNanoseconds()},
                    {"fixedTicksPerConversion", cost.FixedTicks()}});
  nlohmann::ordered_json document = {{"runs", runs}};
  if (!costs_.empty()) {
    document["lessTheLoop"] = {{"nsPerConversion", CostJson(Estimate(TCostMeasure::LessLoopNanoseconds))},
                               {"ticksPerConversion", CostJson(Estimate(TCostMeasure::LessLoopTicks))},
                               {"loopNsPerStep", SpreadJson(SpreadOver(costs_, LoopNanosecondsPerStep))},
                               {"loopTicksPerStep", SpreadJson(SpreadOver(costs_, LoopTicksPerStep))}};
    document["fixedArgument"] = {{"value", FixedArgument},
                                 {"nsPerConversion", SpreadJson(SpreadOver(costs_, FixedNanoseconds))},
                                 {"ticksPerConversion", SpreadJson(SpreadOver(costs_, FixedTicks))}};
  }
  return document;
}

TConversionTimings TConversionTimings::FromJson(const nlohmann::json& document) {
  const auto span = [](const nlohmann::json& j) {
    return TLoopSpan{j.at("ticks").get<std::int64_t>(),
                     j.at("nanoseconds").get<std::int64_t>(),
                     j.at("steps").get<std::int64_t>(),
                     j.at("conversions").get<std::int64_t>(),
                     0,
                     0};
  };
  TConversionTimings timings;
  for (const nlohmann::json& run : document.at("runs"))
    timings.Add({span(run.at("sweep")), span(run.at("baseline")), span(run.at("fixedArgument"))});
  return timings;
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
