/*
 * Builds the list of routines to time and picks a baseline for each width in it. TargetsOf puts
 * the three references ahead of the candidates. AddBaselines may append to the caller's list, and
 * so returns indexes, which stay right when the vector grows.
 */
#include "cli/commands.h"

#include <algorithm>

#include "core/candidates.h"
#include "core/width.h"

std::vector<TBenchTarget> TargetsOf(const std::vector<TCliCandidate>& candidates) {
  std::vector<TBenchTarget> targets = {{std::string(ReferenceExtendedLabel), TSweepWidth::Extended, std::nullopt},
                                       {std::string(ReferenceDoubleLabel), TSweepWidth::Double, std::nullopt},
                                       {std::string(ReferenceSingleLabel), TSweepWidth::Single, std::nullopt}};
  for (const auto& candidate : candidates) targets.push_back({candidate.label, candidate.Width(), candidate});
  return targets;
}

std::map<TSweepWidth, std::size_t> AddBaselines(std::vector<TBenchTarget>& targets,
                                                const std::vector<std::string>& baselineLabels,
                                                const std::vector<TBenchTarget>& available) {
  // Finds the label's place in targets, or appends the target from available and gives the new
  // last place.
  const auto indexOf = [&](const std::string& label) -> std::size_t {
    const auto found = std::ranges::find(targets, label, &TBenchTarget::label);
    if (found != targets.end()) return static_cast<std::size_t>(found - targets.begin());
    targets.push_back(ResolveLabels({label}, available, {}).front());
    return targets.size() - 1;
  };
  std::map<TSweepWidth, std::size_t> baselines;
  for (const std::string& label : baselineLabels) {
    const std::size_t index = indexOf(label);
    // emplace keeps an existing entry, so one label named twice passes while a second label of the
    // same width is refused.
    const auto [place, added] = baselines.emplace(targets[index].width, index);
    if (!added && place->second != index)
      throw TUsageError("--baseline: " + targets[place->second].label + " and " + label + " are both " +
                        std::string(RoundWidthName(targets[index].width)) + " routines; one baseline per width");
  }
  // Collected beforehand, because indexOf may append to targets and would invalidate a loop over
  // it.
  std::vector<TSweepWidth> widths;
  for (const TBenchTarget& target : targets)
    if (std::ranges::find(widths, target.width) == widths.end()) widths.push_back(target.width);
  for (TSweepWidth width : widths) {
    const auto reference = std::ranges::find_if(available, [&](const TBenchTarget& t) { return t.width == width && !t.candidate; });
    const std::size_t index = indexOf(reference->label);
    // The reference joins targets even where --baseline chose a routine for the width; emplace
    // then leaves that choice in place.
    baselines.emplace(width, index);
  }
  return baselines;
}
