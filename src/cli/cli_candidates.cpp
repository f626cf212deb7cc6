#include "cli/cli_candidates.h"

#include "core/candidates.h"

// The header declares defaults before all_, so defaults is already filled when all_ copies it;
// swapping the declarations would break this.
TCandidateSet::TCandidateSet() : defaults(ListCandidates()), all_(defaults) {}

void TCandidateSet::Add(TRoutine candidate) {
  // The reference labels are taken too: the benchmark names its runs by them.
  const bool taken = std::ranges::find(all_, candidate.label, &TRoutine::label) != all_.end() ||
                     candidate.label == ReferenceExtendedLabel || candidate.label == ReferenceDoubleLabel ||
                     candidate.label == ReferenceSingleLabel;
  if (taken) throw TUsageError("the label '" + candidate.label + "' is taken already");
  all_.push_back(std::move(candidate));
}
