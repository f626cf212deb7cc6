/*
 * Turns a candidate list into benchmark targets: the three reference conversions first, marked by
 * having no candidate, then the given candidates in their own order.
 */
#include "cli/commands.h"
#include "core/candidates.h"

std::vector<TBenchTarget> TargetsOf(const std::vector<TCliCandidate>& candidates) {
  std::vector<TBenchTarget> targets = {{std::string(ReferenceExtendedLabel), TSweepWidth::Extended, std::nullopt},
                                       {std::string(ReferenceDoubleLabel), TSweepWidth::Double, std::nullopt},
                                       {std::string(ReferenceSingleLabel), TSweepWidth::Single, std::nullopt}};
  for (const auto& candidate : candidates) targets.push_back({candidate.label, candidate.Width(), candidate});
  return targets;
}
