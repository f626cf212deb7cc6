#include "harness/timing/rank_record.h"

#include <algorithm>

#include "core/text_format.h"
#include "harness/statistics/sample_statistics.h"

TRankRecord RankRecordOf(const TControlChoice& control, TRankTrials trials) {
  TRankRecord record{control, std::move(trials), {}};
  for (TCostMeasure measure : {TCostMeasure::LessLoopNanoseconds, TCostMeasure::FixedNanoseconds})
    for (TRanking& ranking : RankWithinWidths(record.trials.runs, measure)) record.rankings.push_back(std::move(ranking));
  std::ranges::stable_sort(record.rankings, {}, &TRanking::width);
  return record;
}

std::variant<TRankRecord, std::string> RankTargets(const TRankPlan& plan, const TControlChoice& control,
                                                   const TProgressReport& progress) {
  auto outcome = RunRankTrials(plan, progress);
  if (auto* failure = std::get_if<std::string>(&outcome)) return std::move(*failure);
  TRankTrials& trials = std::get<TRankTrials>(outcome);
  // A routine that faults has no cost to rank.
  if (trials.fault) return *trials.fault;
  for (const TRankedRun& run : trials.runs)
    if (run.timings.Count() < MinimumMedianIntervalSample)
      return "rank: " + run.label + " has " + std::to_string(run.timings.Count()) + " counted trials; at least " +
             std::to_string(MinimumMedianIntervalSample) + " are needed";
  return RankRecordOf(control, std::move(trials));
}

std::vector<std::string> RankLines(const TRankRecord& record) {
  const TRankTrials& trials = record.trials;
  const std::vector<TRankedRun>& runs = trials.runs;
  std::vector<std::string> lines;
  std::string stepsText;
  for (const auto& [width, count] : trials.steps)
    stepsText += (stepsText.empty() ? "" : ", ") + std::string(RoundWidthName(width)) + " " + std::to_string(count);
  lines.push_back(Format("rank: %d rounds in %.1f s under %s/%s, trials of about 1 ms (steps: %s)", trials.rounds,
                         trials.elapsed, record.control.precision.c_str(), record.control.rounding.c_str(),
                         stepsText.c_str()));
  for (const TRanking& ranking : record.rankings) {
    lines.push_back(WidthTitle(ranking.width) + ", cost per conversion " + MeasureName(ranking.measure) + ":");
    for (std::size_t index : ranking.order)
      lines.push_back("  " + runs[index].label + "\t" +
                      CostText(runs[index].timings.Estimate(ranking.measure),
                               runs[index].timings.Estimate(TicksOf(ranking.measure))));
    if (ranking.order.size() > 1) {
      lines.push_back("  ranking: " + RankingText(ranking, runs));
      for (const std::string& line : StepLines(ranking, runs)) lines.push_back(line);
    }
  }
  return lines;
}
