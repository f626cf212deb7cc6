/*
 * Orders the runs of each width by median cost, decides which neighbours the data tells apart, and
 * words the outcome as text or JSON. RankWithinWidths hands the full list of runs to RankOne once
 * per width present, and the rendering functions take the resulting ranking together with that
 * list again. A ranking stores positions in the list rather than labels, so the list must keep its
 * order between ranking and rendering.
 */
#include "harness/timing/ranking.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/shortest_text.h"
#include "core/text_format.h"
#include "harness/timing/loop_timing.h"

namespace {

TRanking RankOne(const std::vector<TRankedRun>& runs, TSweepWidth width, TCostMeasure measure) {
  TRanking ranking{width, measure, {}, {}, {}};
  // Indexed like runs, not by rank: entries of other widths stay 0 and are not read, since order
  // holds this width's indices alone.
  std::vector<double> medians(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].width != width) continue;
    ranking.order.push_back(i);
    medians[i] = runs[i].timings.Estimate(measure).spread.median;
  }
  // Stable, so runs with equal medians keep their order in the list.
  std::ranges::stable_sort(ranking.order, [&](std::size_t a, std::size_t b) { return medians[a] < medians[b]; });
  if (ranking.order.size() < 2) return ranking;
  std::vector<double> p;
  try {
    for (std::size_t i = 0; i + 1 < ranking.order.size(); ++i) {
      const std::size_t cheaper = ranking.order[i], dearer = ranking.order[i + 1];
      const TUTestResult test =
          MannWhitneyU(runs[cheaper].timings.Values(measure), runs[dearer].timings.Values(measure));
      // The 1.0 and false are placeholders: Holm's correction needs the p values of all pairs, so
      // the loop further down fills them in.
      ranking.steps.push_back({cheaper, dearer, test, 1.0, false});
      p.push_back(test.p);
    }
  } catch (const TSampleTooSmall& error) {
    // The throw can come after earlier pairs were tested; dropping those too leaves a ranking
    // either fully tested or without steps, which RankingText relies on.
    ranking.steps.clear();
    ranking.untested = error.what();
    return ranking;
  }
  // With p values 0.01, 0.04 and 0.03 the smallest is tripled to 0.03, the next doubled to 0.06,
  // and 0.04 is raised to 0.06 to keep the order, so just the first pair stays below 0.05.
  const std::vector<double> adjusted = HolmAdjusted(p);
  for (std::size_t i = 0; i < ranking.steps.size(); ++i) {
    TRankStep& step = ranking.steps[i];
    step.adjustedP = adjusted[i];
    // One resolved cost is enough for a pair to be told apart.
    const bool bothBelow = !runs[step.cheaper].timings.Estimate(measure).resolved &&
                           !runs[step.dearer].timings.Estimate(measure).resolved;
    step.significant = adjusted[i] < SignificanceLevel && !bothBelow;
  }
  return ranking;
}

}  // namespace

std::vector<TRanking> RankWithinWidths(const std::vector<TRankedRun>& runs, TCostMeasure measure) {
  std::vector<TRanking> rankings;
  for (TSweepWidth width : {TSweepWidth::Extended, TSweepWidth::Double, TSweepWidth::Single})
    if (std::ranges::any_of(runs, [&](const TRankedRun& run) { return run.width == width; }))
      rankings.push_back(RankOne(runs, width, measure));
  return rankings;
}

TCostMeasure TicksOf(TCostMeasure nanoseconds) {
  return nanoseconds == TCostMeasure::FixedNanoseconds ? TCostMeasure::FixedTicks : TCostMeasure::LessLoopTicks;
}

std::string MeasureName(TCostMeasure measure) {
  if (measure == TCostMeasure::FixedNanoseconds || measure == TCostMeasure::FixedTicks)
    return "on the fixed argument " + ShortestText(FixedArgument);
  return "in the sweep less the loop";
}

std::string RankingText(const TRanking& ranking, const std::vector<TRankedRun>& runs) {
  std::string text;
  for (std::size_t i = 0; i < ranking.order.size(); ++i) {
    // Step i - 1 joins places i - 1 and i; without steps, two untested runs read "A ? B".
    if (i > 0) text += ranking.steps.empty() ? " ? " : ranking.steps[i - 1].significant ? " < " : " ~ ";
    text += runs[ranking.order[i]].label;
  }
  return text;
}

std::vector<std::string> StepLines(const TRanking& ranking, const std::vector<TRankedRun>& runs) {
  if (!ranking.untested.empty()) return {"    not tested: " + ranking.untested};
  std::vector<std::string> lines;
  for (const TRankStep& step : ranking.steps) {
    char u[32];
    std::snprintf(u, sizeof u, "%.1f", step.test.u);
    lines.push_back("    " + runs[step.cheaper].label + " vs " + runs[step.dearer].label + ": " +
                    (step.significant ? "significantly cheaper" : "indistinguishable") + " (U test p = " +
                    PValueText(step.test.p) + ", Holm-adjusted " + PValueText(step.adjustedP) + ", U = " + u + ")");
  }
  return lines;
}

nlohmann::ordered_json RankingJson(const TRanking& ranking, const std::vector<TRankedRun>& runs) {
  nlohmann::ordered_json order = nlohmann::ordered_json::array(), steps = nlohmann::ordered_json::array();
  for (std::size_t index : ranking.order) order.push_back(runs[index].label);
  for (const TRankStep& step : ranking.steps)
    steps.push_back({{"cheaper", runs[step.cheaper].label},
                     {"dearer", runs[step.dearer].label},
                     {"u", step.test.u},
                     {"p", step.test.p},
                     {"exact", step.test.exact},
                     {"adjustedP", step.adjustedP},
                     {"significant", step.significant}});
  nlohmann::ordered_json json = {{"width", RoundWidthName(ranking.width)},
                                 {"measure", ranking.measure == TCostMeasure::FixedNanoseconds ? "fixedArgument"
                                                                                                : "lessTheLoop"},
                                 {"order", order},
                                 {"steps", steps}};
  // Tells an untested ranking from one of a single run, whose steps are empty as well.
  if (!ranking.untested.empty()) json["untested"] = ranking.untested;
  return json;
}
