/*
 * Draws a finished rank record in two forms, tab-separated text lines and a JSON document, without
 * changing it. Both take the general facts from the trials and leave each ranking to the ratio
 * views, passing the trials' runs along because a ranking refers to its runs by index.
 */
#include "harness/ranking/rank_views.h"

#include <algorithm>

#include "core/text_format.h"
#include "harness/machine/cpu_affinity.h"
#include "harness/timing/conversion_timing_views.h"

std::vector<std::string> RankLines(const TRankRecord& record) {
  const TRankTrials& trials = record.trials;
  const std::vector<TRankedRun>& runs = trials.runs;
  std::vector<std::string> lines;
  // The separator goes before each entry except the first, which is recognised by the text still
  // being empty.
  std::string stepsText;
  for (const auto& [width, count] : trials.steps)
    stepsText += (stepsText.empty() ? "" : ", ") + std::string(RoundWidthName(width)) + " " + std::to_string(count);
  // Worked on as a copy, since the record keeps one entry per process. Sorting comes first because
  // `unique` drops only adjacent repeats: 3, 1, 3 becomes 1, 3 and is printed in the plural.
  std::vector<int> cpus = trials.processCpus;
  std::ranges::sort(cpus);
  const auto repeated = std::ranges::unique(cpus);
  cpus.erase(repeated.begin(), repeated.end());
  const std::string placed =
      cpus.empty() ? "" : Format(" on CPU%s %s", cpus.size() > 1 ? "s" : "", CpuListText(cpus).c_str());
  lines.push_back(
      Format("rank: %d rounds in %.1f s under %s/%s, trials of about 1 ms (steps: %s), in %d worker "
             "process%s%s",
             trials.rounds, trials.elapsed, record.control.precision.c_str(), record.control.rounding.c_str(),
             stepsText.c_str(), trials.processes, trials.processes == 1 ? "" : "es", placed.c_str()));
  std::string leftOut;
  for (const auto& [width, count] : trials.leftOut)
    leftOut += (leftOut.empty() ? "" : ", ") + std::string(RoundWidthName(width)) + " " + std::to_string(count);
  if (!leftOut.empty())
    lines.push_back("rank: rounds left out because a trial was preempted (another process took the CPU): " + leftOut);
  // Each line can be moved from because `RatioLines` returns a fresh vector that lives for the
  // whole inner loop.
  for (const TWidthRatios& ranking : record.rankings)
    for (std::string& line : RatioLines(ranking, runs)) lines.push_back(std::move(line));
  return lines;
}

nlohmann::ordered_json RankJson(const TRankRecord& record) {
  const TRankTrials& trials = record.trials;
  nlohmann::ordered_json results = nlohmann::ordered_json::array(), rankings = nlohmann::ordered_json::array();
  // `steps.at` throws when a run's width has no entry, so the trials must carry a step count for
  // each width that has runs.
  for (const TRankedRun& run : trials.runs)
    results.push_back({{"label", run.label},
                       {"width", RoundWidthName(run.width)},
                       {"reference", run.reference},
                       {"trials", run.timings.Count()},
                       {"trialSteps", trials.steps.at(run.width)},
                       {"conversionTiming", ConversionTimingsJson(run.timings)}});
  for (const TWidthRatios& ranking : record.rankings) rankings.push_back(RatioJson(ranking, trials.runs));
  // Made an object explicitly, so that with no rounds left out the document holds {} and not null.
  nlohmann::ordered_json leftOut = nlohmann::ordered_json::object();
  for (const auto& [width, count] : trials.leftOut) leftOut[std::string(RoundWidthName(width))] = count;
  const std::optional<int>& cpu = record.machine.pinnedCpu;
  // The ordered type keeps the keys in the sequence written here. A missing CPU or busy share
  // becomes null, so both keys are present in every document.
  return {{"command", "rank"},
          {"machine", RunContextJson(record.machine)},
          {"precision", record.control.precision},
          {"rounding", record.control.rounding},
          {"cpu", cpu ? nlohmann::ordered_json(*cpu) : nullptr},
          {"seconds", trials.elapsed},
          {"rounds", trials.rounds},
          {"processCpus", trials.processCpus},
          {"otherCpusBusy", trials.otherCpusBusy ? nlohmann::ordered_json(*trials.otherCpusBusy) : nullptr},
          {"roundsLeftOut", leftOut},
          {"results", results},
          {"rankings", rankings},
          {"warnings", record.warnings}};
}
