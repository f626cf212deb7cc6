#include "cli/loaded_routines.h"

#include <algorithm>

#include "core/candidates.h"
#include "core/errors.h"
#include "harness/loaded_candidate.h"

std::vector<TCliCandidate> LoadCliCandidates(const std::vector<std::string>& requests,
                                             const std::vector<TCliCandidate>& taken) {
  std::vector<TCliCandidate> loaded;
  for (const std::string& request : requests) {
    TLoadedCandidate candidate = LoadCandidate(request);
    // A label names one routine: a second one under the same name could never be chosen.
    const auto sameLabel = [&](const TCliCandidate& other) { return other.label == candidate.label; };
    const bool referenceLabel = candidate.label == ReferenceExtendedLabel || candidate.label == ReferenceDoubleLabel ||
                                candidate.label == ReferenceSingleLabel;
    if (referenceLabel || std::ranges::any_of(taken, sameLabel) || std::ranges::any_of(loaded, sameLabel))
      throw TWorkbenchError("--load " + request + ": the label '" + candidate.label + "' is already taken");
    loaded.push_back({candidate.label, candidate.routine, std::nullopt});
  }
  return loaded;
}
