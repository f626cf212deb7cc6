/*
 * Builds the lists of what is to be timed and picks the baseline of each width. Targets are
 * reference runs, which have no candidate, or candidates' runs. AddBaselines works with indices
 * into a list that it may extend itself, and takes a target's label as its identity.
 */
#include "harness/timing/bench_targets.h"

#include <algorithm>

#include "core/candidates.h"
#include "core/errors.h"
#include "core/width.h"

std::vector<TBenchTarget> TargetsOf(const std::vector<TRoutine>& candidates) {
  std::vector<TBenchTarget> targets = {{std::string(ReferenceExtendedLabel), TSweepWidth::Extended, std::nullopt},
                                       {std::string(ReferenceDoubleLabel), TSweepWidth::Double, std::nullopt},
                                       {std::string(ReferenceSingleLabel), TSweepWidth::Single, std::nullopt}};
  for (const auto& candidate : candidates) targets.push_back({candidate.label, candidate.Width(), candidate});
  return targets;
}

std::vector<TBenchTarget> RankDefaultTargets(const std::vector<TRoutine>& defaults) {
  const std::vector<TBenchTarget> all = TargetsOf(defaults);
  std::vector<TBenchTarget> targets;
  for (TSweepWidth width : AllWidths) {
    // A width with no default routine is skipped whole, its reference included. Given only a
    // Double routine, the result is the Double reference and that routine.
    if (std::ranges::none_of(defaults, [&](const TRoutine& c) { return c.Width() == width; })) continue;
    // TargetsOf puts the references first, so walking its list in order puts each width's
    // reference before its candidates.
    for (const TBenchTarget& target : all)
      if (target.width == width) targets.push_back(target);
  }
  return targets;
}

std::map<TSweepWidth, std::size_t> AddBaselines(std::vector<TBenchTarget>& targets,
                                                const std::vector<TBenchTarget>& baselines,
                                                const std::vector<TBenchTarget>& available) {
  // Returns an index, not a reference, because push_back may move the elements.
  const auto indexOf = [&](const TBenchTarget& target) -> std::size_t {
    const auto found = std::ranges::find(targets, target.label, &TBenchTarget::label);
    if (found != targets.end()) return static_cast<std::size_t>(found - targets.begin());
    targets.push_back(target);
    return targets.size() - 1;
  };
  std::map<TSweepWidth, std::size_t> chosen;
  for (const TBenchTarget& baseline : baselines) {
    const std::size_t index = indexOf(baseline);
    const auto [place, added] = chosen.emplace(targets[index].width, index);
    // emplace keeps the first entry of a width. The same baseline named twice gives the same index
    // and is accepted; a different one of that width is refused.
    if (!added && place->second != index)
      throw TWorkbenchError(targets[place->second].label + " and " + baseline.label + " are both " +
                            std::string(RoundWidthName(targets[index].width)) + " routines; one baseline per width");
  }
  // The widths are gathered beforehand because the loop below may append to `targets`, which would
  // invalidate an iteration over it.
  std::vector<TSweepWidth> widths;
  for (const TBenchTarget& target : targets)
    if (std::ranges::find(widths, target.width) == widths.end()) widths.push_back(target.width);
  for (TSweepWidth width : widths) {
    const auto reference =
        std::ranges::find_if(available, [&](const TBenchTarget& t) { return t.width == width && !t.candidate; });
    // indexOf runs before emplace decides, so the reference joins the targets even where a chosen
    // baseline keeps its place. `available` must hold a reference for each width present.
    chosen.emplace(width, indexOf(*reference));
  }
  return chosen;
}

std::optional<int> IsolatedSecondsOf(const std::vector<TBenchTarget>& targets) {
  // Stays empty unless some candidate has a bound; with bounds of none, 10 and 30 the result is
  // 30.
  std::optional<int> seconds;
  for (const TBenchTarget& target : targets)
    if (target.candidate && target.candidate->isolatedSeconds)
      seconds = std::max(seconds.value_or(0), *target.candidate->isolatedSeconds);
  return seconds;
}
