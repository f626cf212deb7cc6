/*
 * Takes a ranking from its trials to a record and from the record to printed lines. RankTargets
 * runs the trials, returns early with an error or a refusal if they cannot be ranked, and
 * otherwise passes them to RankRecordOf, which adds the ratios and the warnings. RankLines works
 * from a finished record alone, so it can print one made by either function.
 */
#include "harness/timing/rank_record.h"

#include <algorithm>

#include "core/text_format.h"
#include "harness/statistics/sample_statistics.h"

TRankRecord RankRecordOf(const TControlChoice& control, TRankTrials trials,
                         const std::map<TSweepWidth, std::size_t>& baselines) {
  TRankRecord record{control, std::move(trials), {}, {}};
  // Reads the record's trials, as the parameter was moved from on the line before.
  record.rankings = RankRatios(record.trials.runs, baselines);
  for (const auto& [width, count] : record.trials.keptPreempted)
    record.warnings.push_back(std::string(RoundWidthName(width)) + ": " + std::to_string(count) +
                              " of the rounds ranked had a preempted trial (another process took the CPU), as too few "
                              "ran without; their figures include that process's time");
  return record;
}

std::variant<TRankRecord, std::string, TRankRefusal> RankTargets(const TRankPlan& plan, const TControlChoice& control,
                                                                 const TProgressReport& progress) {
  auto outcome = RunRankTrials(plan, progress);
  // A string in the outcome is the reason there are no trials. It has to be ruled out first,
  // because std::get below throws if the outcome holds anything but trials.
  if (auto* failure = std::get_if<std::string>(&outcome)) return std::move(*failure);
  TRankTrials& trials = std::get<TRankTrials>(outcome);
  // A routine that faults has no cost to rank, nor one that rounds wrongly a place among roundings.
  if (trials.fault && trials.wrongResult) return TRankRefusal{*trials.fault};
  // The same text leaves as a plain error here and as a TRankRefusal above, which lets the caller
  // tell a fault from a wrong rounding.
  if (trials.fault) return *trials.fault;
  // One run with too few trials stops the whole ranking, not just its own place. The minimum is
  // the one from which EstimateCost gives an interval.
  for (const TRankedRun& run : trials.runs)
    if (run.timings.Count() < MinimumMedianIntervalSample)
      return "rank: " + run.label + " has " + std::to_string(run.timings.Count()) + " counted trials; at least " +
             std::to_string(MinimumMedianIntervalSample) + " are needed";
  return RankRecordOf(control, std::move(trials), plan.baselines);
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
  // Stays empty when no width has an entry, and the line about left-out rounds is then not
  // printed.
  std::string leftOut;
  for (const auto& [width, count] : trials.leftOut)
    leftOut += (leftOut.empty() ? "" : ", ") + std::string(RoundWidthName(width)) + " " + std::to_string(count);
  if (!leftOut.empty())
    lines.push_back("rank: rounds left out because a trial was preempted (another process took the CPU): " + leftOut);
  // The lines follow the order of the rankings in the record. Its warnings are not among them, so
  // a caller has to show those separately.
  for (const TWidthRatios& ranking : record.rankings)
    for (std::string& line : RatioLines(ranking, runs)) lines.push_back(std::move(line));
  return lines;
}
