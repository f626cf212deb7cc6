/*
 * Draws a benchmark record as text lines and as a JSON document. Both take a target's figure from
 * its last run, while the nanoseconds per conversion are a spread over its repetitions.
 * BenchmarkTargetLines needs a target with at least one run and no error, and
 * BenchmarkTargetErrorText one whose runs failed. In the JSON an error stands in place of the
 * figures, whereas a caught fault stands beside them.
 */
#include "harness/ranking/benchmark_views.h"

#include <algorithm>

#include "core/errors.h"
#include "core/figure_text.h"
#include "core/report_line.h"
#include "harness/timing/conversion_timing_views.h"

std::vector<std::string> BenchmarkTargetLines(const TBenchmarkRecord& record, std::size_t target) {
  const TBenchmarkRuns& runs = record.targets[target];
  // The last run's figure, as the window shows the last press of a button.
  std::string line = ReportLine(runs.label, FigureText(runs.runs.back().result.figure));
  if (!record.timed) return {line};
  std::vector<std::string> lines{line + "\tns per conversion: " + SpreadText(NanosecondsSpread(runs))};
  // TimedIndex has a value here: an untimed record has returned above, and the caller must not
  // pass a target with an error.
  const std::size_t timed = *TimedIndex(record, target);
  const auto sweep = std::ranges::find_if(record.ratios, [&](const TWidthRatios& width) {
    return width.measure == TRatioMeasure::Sweep && width.width == runs.width;
  });
  // The baseline gets no line, since the ratio would be to itself. A width can also have no entry
  // at all, because BenchmarkRecordOf drops those with fewer than two runs.
  if (sweep != record.ratios.end() && timed != sweep->baseline) {
    // sweep->runs holds timed indices, while the ratio is asked for by the place within the width.
    // With sweep->runs {1, 3, 4}, the timed index 3 becomes the local index 1.
    const std::size_t local = static_cast<std::size_t>(std::ranges::find(sweep->runs, timed) - sweep->runs.begin());
    lines.push_back("  whole sweep step: " + RatioText(*sweep, local, record.timedRuns) + ", repetition by repetition");
  }
  for (std::string& cost : ConversionTimingsLines(runs.timings)) lines.push_back(std::move(cost));
  return lines;
}

std::vector<std::string> BenchmarkRankingLines(const TBenchmarkRecord& record) {
  std::vector<std::string> lines;
  for (const TWidthRatios& width : record.ratios)
    for (std::string& line : RatioLines(width, record.timedRuns)) lines.push_back(std::move(line));
  return lines;
}

std::string BenchmarkTargetErrorText(const TBenchmarkRecord& record, std::size_t target) {
  const TBenchmarkRuns& runs = record.targets[target];
  // A target can have both, when a fault was caught in one repetition and an error stopped a later
  // one. The error is then the one told.
  return runs.label + ": " + (runs.error ? *runs.error : TX87FaultError().what());
}

namespace {

// Both shapes of the object have an "error" key. A stopped target has the message and no figures;
// any other has its figures, with the fault's message or null under that key.
nlohmann::ordered_json TargetJson(const TBenchmarkRecord& record, const TBenchmarkRuns& target) {
  // No figure: the run was stopped, or its quotient has no value.
  if (target.error)
    return {{"label", target.label},
            {"width", RoundWidthName(target.width)},
            {"reference", target.reference},
            {"error", *target.error}};
  // The last run's figure; its text is made under the loaded control word, as the window makes it.
  const TBenchmarkResult& last = target.runs.back().result;
  const std::string figureText = FigureText(last.figure);
  nlohmann::ordered_json runList = nlohmann::ordered_json::array();
  for (const auto& r : target.runs)
    runList.push_back({{"figure", r.result.figure}, {"nsPerConversion", r.nanosecondsPerConversion}});
  nlohmann::ordered_json json = {{"label", target.label},
                                 {"width", RoundWidthName(target.width)},
                                 {"reference", target.reference},
                                 {"figure", last.figure},
                                 {"figureText", figureText},
                                 {"reportLine", ReportLine(target.label, figureText)},
                                 {"quotient", last.quotient},
                                 {"steps", last.steps},
                                 {"conversions", 2 * last.steps},
                                 {"runs", runList},
                                 {"nsPerConversion", SpreadJson(NanosecondsSpread(target))},
                                 {"error", target.fault ? nlohmann::ordered_json(TX87FaultError().what()) : nullptr}};
  // The key is left out of an untimed record. ReadRatios in file_comparison.cpp tests for it, and
  // lists a result without it by label but computes no ratio for it.
  if (record.timed) json["conversionTiming"] = ConversionTimingsJson(target.timings);
  return json;
}

}  // namespace

nlohmann::ordered_json BenchmarkJson(const TBenchmarkRecord& record) {
  nlohmann::ordered_json results = nlohmann::ordered_json::array(), rankings = nlohmann::ordered_json::array();
  for (const TBenchmarkRuns& target : record.targets) results.push_back(TargetJson(record, target));
  for (const TWidthRatios& width : record.ratios) rankings.push_back(RatioJson(width, record.timedRuns));
  const std::optional<int>& cpu = record.machine.pinnedCpu;
  // ordered_json keeps the keys in the order written here. ReadDocument and ReadRatios look up
  // "command", "machine", "results" and "rankings" by name, so a renamed key must change there
  // too.
  return {{"command", "benchmark"},
          {"machine", RunContextJson(record.machine)},
          {"precision", record.control.precision},
          {"rounding", record.control.rounding},
          {"repeat", record.repeat},
          {"cpu", cpu ? nlohmann::ordered_json(*cpu) : nullptr},
          {"results", results},
          {"rankings", rankings},
          {"warnings", record.warnings}};
}
