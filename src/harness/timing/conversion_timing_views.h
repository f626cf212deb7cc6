// The views of the conversion timings (conversion_timing.h): the indented lines under a report
// line, the JSON of benchmark's and rank's documents and that JSON read back, which `compare`
// does (file_comparison.h); and the texts and JSON of the spreads and costs they are made of.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "harness/timing/conversion_timing.h"

// "min A median B max C", three decimals each, and the same three in JSON.
std::string SpreadText(const TSpread& spread);
nlohmann::ordered_json SpreadJson(const TSpread& spread);

// A cost in nanoseconds and in TSC ticks: "median A ns (95% interval L to H), median B TSC ticks
// (L to H)" with an interval, "min A median B max C ns, min ... TSC ticks" without, or "below
// resolution (...)" with what it is at most when either is not resolved.
std::string CostText(const TCostEstimate& ns, const TCostEstimate& ticks);
// {"belowResolution": false, the median and interval or min, median and max} or
// {"belowResolution": true, "upTo": ...}; no negative cost either way.
nlohmann::ordered_json CostJson(const TCostEstimate& cost);

// Indented lines under the report line: the cost less the loop, the fixed-argument loop.
std::vector<std::string> ConversionTimingsLines(const TConversionTimings& timings);
// Every repetition's or trial's loops, and the costs over them.
nlohmann::ordered_json ConversionTimingsJson(const TConversionTimings& timings);
// The repetitions or trials of a ConversionTimingsJson document back (the window runs are not in
// it). A document of another shape throws nlohmann::json::exception, as the reading of the
// document around it does.
TConversionTimings ConversionTimingsFromJson(const nlohmann::json& document);
