/*
 * Writes conversion timings as report lines and as JSON, and rebuilds them from that JSON. Both
 * outputs derive their figures from the stored loops at the time of the call, through Estimate for
 * costs less the loop and MeasureSpread for plain timings. The JSON carries the loops themselves
 * beside the figures, and reading back takes just the loops, so the figures are computed anew from
 * them.
 */
#include "harness/timing/conversion_timing_views.h"

#include <algorithm>

#include "core/shortest_text.h"
#include "core/text_format.h"

namespace {

// The keys must match those ConversionTimingsFromJson asks for. The last step's results, i1 and
// i2, are not written and come back as 0.
nlohmann::ordered_json SpanJson(const TLoopSpan& span) {
  return {{"nanoseconds", span.nanoseconds},
          {"ticks", span.ticks},
          {"steps", span.steps},
          {"conversions", span.conversions}};
}

// For a cost already found resolved; CostText tests that before calling.
std::string ResolvedText(const TCostEstimate& cost, const char* unit) {
  if (!cost.interval) return SpreadText(cost.spread) + " " + unit;
  return Format("median %.3f %s (95%% interval %.3f to %.3f)", cost.spread.median, unit, cost.interval->low,
                cost.interval->high);
}

// Used for the loop alone and the fixed argument, which are timings and not differences of two, so
// they need no test against zero.
TSpread MeasureSpread(const TConversionTimings& timings, TCostMeasure measure) {
  return SpreadOf(timings.Values(measure));
}

}  // namespace

std::string SpreadText(const TSpread& spread) {
  return Format("min %.3f median %.3f max %.3f", spread.min, spread.median, spread.max);
}

nlohmann::ordered_json SpreadJson(const TSpread& spread) {
  return {{"min", spread.min}, {"median", spread.median}, {"max", spread.max}};
}

std::string CostText(const TCostEstimate& ns, const TCostEstimate& ticks) {
  // One unresolved unit puts the whole text below resolution, even if the other is clear of zero.
  // CostJson judges each unit by itself, so the JSON may show one of them resolved.
  if (ns.resolved && ticks.resolved) return ResolvedText(ns, "ns") + ", " + ResolvedText(ticks, "TSC ticks");
  // The wording follows the nanoseconds' interval alone. It fits the ticks too because both
  // estimates are made from the same repetitions, hence from equally many values.
  return Format("below resolution (%s %.3f ns, %.3f TSC ticks)",
                ns.interval ? "95% interval of the median up to" : "every repetition up to", ns.UpTo(), ticks.UpTo());
}

nlohmann::ordered_json CostJson(const TCostEstimate& cost) {
  // Values of -0.2, 0.1 and 0.3 without an interval give an upTo of 0.3; if all were negative it
  // would be 0.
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

std::vector<std::string> ConversionTimingsLines(const TConversionTimings& timings) {
  // EstimateCost must not be given an empty list, so no timings means no lines.
  if (timings.Count() == 0) return {};
  return {
      "  per conversion less the loop: " +
          CostText(timings.Estimate(TCostMeasure::LessLoopNanoseconds), timings.Estimate(TCostMeasure::LessLoopTicks)) +
          Format(" (the loop alone: median %.3f ns, %.3f ticks per step)",
                 MeasureSpread(timings, TCostMeasure::LoopNanosecondsPerStep).median,
                 MeasureSpread(timings, TCostMeasure::LoopTicksPerStep).median),
      "  fixed argument " + ShortestText(FixedArgument) + ": " +
          SpreadText(MeasureSpread(timings, TCostMeasure::FixedNanoseconds)) + " ns, " +
          SpreadText(MeasureSpread(timings, TCostMeasure::FixedTicks)) + " TSC ticks per conversion",
  };
}

nlohmann::ordered_json ConversionTimingsJson(const TConversionTimings& timings) {
  // Made an array explicitly, so that timings without repetitions give [] and not null, and
  // reading back finds a list.
  nlohmann::ordered_json runs = nlohmann::ordered_json::array();
  for (const TConversionCost& cost : timings.Costs())
    runs.push_back({{"sweep", SpanJson(cost.sweep)},
                    {"baseline", SpanJson(cost.baseline)},
                    {"fixedArgument", SpanJson(cost.fixed)},
                    {"fixedNsPerConversion", cost.FixedNanoseconds()},
                    {"fixedTicksPerConversion", cost.FixedTicks()}});
  nlohmann::ordered_json document = {{"runs", runs}};
  // The same guard as in the lines: without repetitions the document holds nothing but the empty
  // runs.
  if (timings.Count() > 0) {
    document["lessTheLoop"] = {
        {"nsPerConversion", CostJson(timings.Estimate(TCostMeasure::LessLoopNanoseconds))},
        {"ticksPerConversion", CostJson(timings.Estimate(TCostMeasure::LessLoopTicks))},
        {"loopNsPerStep", SpreadJson(MeasureSpread(timings, TCostMeasure::LoopNanosecondsPerStep))},
        {"loopTicksPerStep", SpreadJson(MeasureSpread(timings, TCostMeasure::LoopTicksPerStep))}};
    document["fixedArgument"] = {
        {"value", FixedArgument},
        {"nsPerConversion", SpreadJson(MeasureSpread(timings, TCostMeasure::FixedNanoseconds))},
        {"ticksPerConversion", SpreadJson(MeasureSpread(timings, TCostMeasure::FixedTicks))}};
  }
  return document;
}

TConversionTimings ConversionTimingsFromJson(const nlohmann::json& document) {
  const auto span = [](const nlohmann::json& j) {
    // The values go in by position, in TLoopSpan's order with the ticks first, while SpanJson
    // writes the nanoseconds first. All are 64-bit integers, so a swapped pair would compile and
    // exchange the units unnoticed.
    return TLoopSpan{j.at("ticks").get<std::int64_t>(),
                     j.at("nanoseconds").get<std::int64_t>(),
                     j.at("steps").get<std::int64_t>(),
                     j.at("conversions").get<std::int64_t>(),
                     0,
                     0};
  };
  TConversionTimings timings;
  // The three spans fill TConversionCost in its order: sweep, baseline, fixed. A missing key makes
  // at() throw, which ends the reading with no partial result.
  for (const nlohmann::json& run : document.at("runs"))
    timings.Add({span(run.at("sweep")), span(run.at("baseline")), span(run.at("fixedArgument"))});
  return timings;
}
