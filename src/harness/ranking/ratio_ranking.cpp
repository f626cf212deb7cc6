/*
 * Ranks measured runs by width and measure, and renders each ranking as text or JSON. `RankRatios`
 * splits the runs by width, turns each round into one cost and hands the cost table to
 * `RankPaired`. Two kinds of index follow from this: a ranking speaks of positions within its
 * width, and `TWidthRatios::runs` maps these to positions in the full list of runs. The views must
 * therefore be given the same list, in the same order, as the ranking was made from.
 */
#include "harness/ranking/ratio_ranking.h"

#include <algorithm>
#include <cstdio>

#include "core/errors.h"
#include "core/shortest_text.h"
#include "core/text_format.h"
#include "core/width.h"
#include "harness/timing/conversion_timing_views.h"

namespace {

double PerStep(const TLoopSpan& span) {
  // The TSC where it ticked; the steady clock otherwise.
  const std::int64_t amount = span.ticks > 0 ? span.ticks : span.nanoseconds;
  // A span without steps costs 0, which `RankPaired` refuses as not positive, so such a round
  // stops the ranking instead of entering it.
  return span.steps > 0 ? static_cast<double>(amount) / static_cast<double>(span.steps) : 0.0;
}

std::string IntervalText(const TRatioEstimate& estimate) {
  if (!estimate.interval) return "";
  std::string where;
  if (estimate.processes < 2)
    where = " within one process";
  else if (estimate.processSpread > ProcessStateSpread)
    where = Format("; its processes %.1f%% apart", estimate.processSpread * 100);
  return Format(" (%.3f to %.3f%s)", estimate.interval->low, estimate.interval->high, where.c_str());
}

// What the run adds to the baseline's step, in percent of it: the ratio less one.
std::string BeyondText(const TRatioEstimate& estimate) {
  // A median of 1.034 reads +3.4%, and one of 0.98 reads -2.0%, a run cheaper than the baseline.
  std::string text = Format(", %+.1f%% of its step", (estimate.median - 1) * 100);
  if (estimate.interval)
    text += Format(" (%+.1f%% to %+.1f%%)", (estimate.interval->low - 1) * 100, (estimate.interval->high - 1) * 100);
  return text;
}

// The bounds and coverage are left out when there is no interval, while the keys after them are
// written either way.
nlohmann::ordered_json EstimateJson(const TRatioEstimate& estimate) {
  nlohmann::ordered_json json = {{"median", estimate.median}};
  if (estimate.interval) {
    json["low"] = estimate.interval->low;
    json["high"] = estimate.interval->high;
    json["coverage"] = estimate.interval->coverage;
  }
  // An interval of one process's rounds holds for this process only: a rerun in a fresh one
  // need not fall in it.
  json["interval"] = estimate.processes < 2 ? "withinOneProcess" : "rerun";
  json["processes"] = estimate.processes;
  json["processSpread"] = estimate.processSpread;
  return json;
}

// Same subtraction as the text form, but unrounded.
nlohmann::ordered_json BeyondJson(const TRatioEstimate& estimate) {
  nlohmann::ordered_json json = {{"percent", (estimate.median - 1) * 100}};
  if (estimate.interval) {
    json["low"] = (estimate.interval->low - 1) * 100;
    json["high"] = (estimate.interval->high - 1) * 100;
  }
  return json;
}

// The absolute costs beside a ratio, as they were shown before there were ratios.
std::string CostsText(const TConversionTimings& timings, TRatioMeasure measure) {
  if (measure == TRatioMeasure::FixedArgument)
    return "per conversion " +
           CostText(timings.Estimate(TCostMeasure::FixedNanoseconds), timings.Estimate(TCostMeasure::FixedTicks));
  // The two medians are taken separately, so they can come from different rounds. A sweep without
  // steps counts as 0 here and raises no error.
  std::vector<double> ns, ticks;
  for (const TConversionCost& cost : timings.Costs()) {
    ns.push_back(cost.sweep.steps ? double(cost.sweep.nanoseconds) / double(cost.sweep.steps) : 0);
    ticks.push_back(cost.sweep.steps ? double(cost.sweep.ticks) / double(cost.sweep.steps) : 0);
  }
  return Format("sweep step median %.3f ns, %.3f TSC ticks; per conversion less the loop ", BoxSummaryOf(ns).median,
                BoxSummaryOf(ticks).median) +
         CostText(timings.Estimate(TCostMeasure::LessLoopNanoseconds), timings.Estimate(TCostMeasure::LessLoopTicks));
}

}  // namespace

// Each measure has its own drift. The same function feeds the ranking and the JSON, so the
// document states the value its intervals were made with.
double RerunDrift(TRatioMeasure measure) { return measure == TRatioMeasure::Sweep ? 0.0035 : 0.0075; }

// Both measures are costs per step of their own span, so rounds with different step counts stay
// comparable.
double RoundCost(const TConversionCost& cost, TRatioMeasure measure) {
  return PerStep(measure == TRatioMeasure::Sweep ? cost.sweep : cost.fixed);
}

std::vector<TWidthRatios> RankRatios(const std::vector<TRankedRun>& runs,
                                     const std::map<TSweepWidth, std::size_t>& named, TSweepWorkload workload,
                                     const std::map<TSweepWidth, std::vector<int>>& processOf) {
  std::map<TSweepWidth, std::size_t> baselines = named;
  // `emplace` leaves an existing entry alone: a baseline named by the caller wins over the
  // reference, and the first reference of a width wins over later ones.
  for (std::size_t i = 0; i < runs.size(); ++i)
    if (runs[i].reference) baselines.emplace(runs[i].width, i);
  std::vector<TWidthRatios> rankings;
  for (TSweepWidth width : AllWidths) {
    std::vector<std::size_t> members;
    for (std::size_t i = 0; i < runs.size(); ++i)
      if (runs[i].width == width) members.push_back(i);
    if (members.empty()) continue;
    const auto baseline = baselines.find(width);
    // A width without a baseline is skipped silently; its runs appear in no ranking.
    if (baseline == baselines.end()) continue;
    // Without this check the search below would not find the baseline among the members.
    if (runs[baseline->second].width != width)
      throw TWorkbenchError("the baseline of the " + std::string(RoundWidthName(width)) + " runs is of another width");
    // `RankPaired` sees only this width's runs, so the baseline's index is translated: with
    // members 1, 3, 4 and baseline 3, `local` is 1.
    const std::size_t local = std::ranges::find(members, baseline->second) - members.begin();
    for (TRatioMeasure measure : {TRatioMeasure::Sweep, TRatioMeasure::FixedArgument}) {
      std::vector<std::vector<double>> costs;
      for (std::size_t index : members) {
        std::vector<double> perRound;
        for (const TConversionCost& cost : runs[index].timings.Costs()) perRound.push_back(RoundCost(cost, measure));
        costs.push_back(std::move(perRound));
      }
      // No entry for the width means its rounds are treated as those of one process.
      const auto found = processOf.find(width);
      const std::vector<int> processes = found == processOf.end() ? std::vector<int>{} : found->second;
      rankings.push_back({width, measure, workload, members, baseline->second,
                          RankPaired(costs, local, processes, RerunDrift(measure)), processes});
    }
  }
  return rankings;
}

std::string RatioMeasureName(TRatioMeasure measure, TSweepWorkload workload) {
  if (measure == TRatioMeasure::FixedArgument) return "on the fixed argument " + ShortestText(FixedArgument);
  return workload == TSweepWorkload::Stretch ? "of a stretch of the sweep" : "of the window's whole sweep";
}

// `target` is a position within the width, not an index into `runs`. The baseline gets a fixed
// text, as its ratio to itself is 1 in each round.
std::string RatioText(const TWidthRatios& ratios, std::size_t target, const std::vector<TRankedRun>& runs) {
  const TRatioEstimate& estimate = ratios.ranking.estimates[target];
  if (target == ratios.ranking.baseline) return "1.000x, the baseline";
  const TRankedRun& baseline = runs[ratios.baseline];
  return Format("%.3fx ", estimate.median) + (baseline.reference ? "the reference" : baseline.label) +
         IntervalText(estimate) + BeyondText(estimate);
}

std::vector<std::string> RatioLines(const TWidthRatios& ratios, const std::vector<TRankedRun>& runs) {
  const TRankedRun& baseline = runs[ratios.baseline];
  const bool repetitions = ratios.workload == TSweepWorkload::WholeSweep;
  std::vector<std::string> lines{WidthTitle(ratios.width) + ", cost " +
                                 RatioMeasureName(ratios.measure, ratios.workload) + " relative to " + baseline.label +
                                 (baseline.reference ? " (the reference)" : "") +
                                 (repetitions ? " in the same repetition:" : " in the same round:")};
  const TPairedRanking& ranking = ratios.ranking;
  // Cheapest first; the tab separates the label from its figures.
  for (std::size_t target : ranking.order) {
    const TRankedRun& run = runs[ratios.runs[target]];
    lines.push_back("  " + run.label + "\t" + RatioText(ratios, target, runs) + "; " +
                    CostsText(run.timings, ratios.measure));
  }
  // A single run has no neighbour to be compared with, so the ranking and step lines are left out.
  if (ranking.order.size() < 2) return lines;
  std::string order;
  for (std::size_t i = 0; i < ranking.order.size(); ++i) {
    // Step i - 1 joins places i - 1 and i. "A < B ~ C ? D" reads: A significantly cheaper than B,
    // B and C indistinguishable, C and D untested. The untested case is asked first, because such
    // a step is not significant either and would otherwise pass for indistinguishable.
    if (i > 0) order += ranking.steps[i - 1].pairsNeeded ? " ? " : ranking.steps[i - 1].significant ? " < " : " ~ ";
    order += runs[ratios.runs[ranking.order[i]]].label;
  }
  lines.push_back("  ranking: " + order);
  for (const TPairedStep& step : ranking.steps) {
    const std::string& cheaper = runs[ratios.runs[step.cheaper]].label;
    const std::string& dearer = runs[ratios.runs[step.dearer]].label;
    const std::string verdict = step.pairsNeeded   ? Format("too few %s to test (%zu needed)",
                                                          repetitions ? "repetitions" : "rounds", *step.pairsNeeded)
                                : step.significant ? "significantly cheaper"
                                                   : "indistinguishable";
    // The count printed is that of all pairs, including those with zero difference, so it can
    // reach the number needed although the verdict says too few.
    lines.push_back("    " + cheaper + " vs " + dearer + ": " + verdict + Format(", %.3fx", step.ratio.median) +
                    IntervalText(step.ratio) + (repetitions ? " per repetition" : " per round") +
                    " (signed-rank p = " + PValueText(step.test.p) + ", Holm-adjusted " + PValueText(step.adjustedP) +
                    ", " + std::to_string(step.test.pairs) + (repetitions ? " repetitions)" : " rounds)"));
  }
  return lines;
}

nlohmann::ordered_json RatioJson(const TWidthRatios& ratios, const std::vector<TRankedRun>& runs) {
  const TPairedRanking& ranking = ratios.ranking;
  nlohmann::ordered_json targets = nlohmann::ordered_json::array(), order = nlohmann::ordered_json::array(),
                         steps = nlohmann::ordered_json::array();
  // `ratios.runs` and the ranking's estimates and ratios run parallel, so one position serves all
  // three. Targets stay in the runs' order here; the ranked order is a separate list of labels.
  for (std::size_t target = 0; target < ratios.runs.size(); ++target) {
    nlohmann::ordered_json entry = {{"label", runs[ratios.runs[target]].label}};
    entry.update(EstimateJson(ranking.estimates[target]));
    // Left out for the baseline, which adds nothing to itself.
    if (ratios.runs[target] != ratios.baseline) entry["beyond"] = BeyondJson(ranking.estimates[target]);
    entry["perRound"] = ranking.ratios[target];
    targets.push_back(std::move(entry));
  }
  for (std::size_t target : ranking.order) order.push_back(runs[ratios.runs[target]].label);
  // Steps name their runs by label, so a reader of the document needs no indices. `pairsNeeded` is
  // null when the test had enough pairs.
  for (const TPairedStep& step : ranking.steps)
    steps.push_back({{"cheaper", runs[ratios.runs[step.cheaper]].label},
                     {"dearer", runs[ratios.runs[step.dearer]].label},
                     {"ratio", EstimateJson(step.ratio)},
                     {"pairs", step.test.pairs},
                     {"zeros", step.test.zeros},
                     {"wPlus", step.test.wPlus},
                     {"p", step.test.p},
                     {"exact", step.test.exact},
                     {"adjustedP", step.adjustedP},
                     {"significant", step.significant},
                     {"pairsNeeded", step.pairsNeeded ? nlohmann::ordered_json(*step.pairsNeeded) : nullptr}});
  // The fixed argument is reported as its own workload, whichever sweep workload the runs had.
  // `perRoundProcess` lines up with each target's `perRound` values and is empty when no processes
  // were given.
  return {{"width", RoundWidthName(ratios.width)},
          {"measure", ratios.measure == TRatioMeasure::Sweep ? "sweep" : "fixedArgument"},
          {"workload", ratios.measure == TRatioMeasure::FixedArgument ? "fixedArgument"
                       : ratios.workload == TSweepWorkload::Stretch   ? "stretchOfTheSweep"
                                                                      : "wholeSweep"},
          {"baseline", runs[ratios.baseline].label},
          {"ratios", targets},
          {"order", order},
          {"steps", steps},
          {"perRoundProcess", ratios.processOf},
          {"rerunDrift", RerunDrift(ratios.measure)}};
}
