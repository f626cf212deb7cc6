#include "cli/cli_candidates.h"

#include "core/candidates.h"
#include "harness/isolation/loaded_candidate.h"

namespace {

template <typename Function, std::size_t N>
void AppendList(std::vector<TCliCandidate>& all, const std::array<TCandidate<Function>, N>& list) {
  for (std::size_t i = 0; i < N; ++i)
    all.push_back({std::string(list[i].label), list[i].routine, static_cast<int>(i)});
}

}  // namespace

std::vector<TCliCandidate> ListCandidates() {
  std::vector<TCliCandidate> all;
  AppendList(all, ExtendedCandidates);
  AppendList(all, DoubleCandidates);
  AppendList(all, SingleCandidates);
  return all;
}

void InstallCandidate(const TCliCandidate& candidate) {
  if (candidate.listIndex) {
    switch (candidate.Width()) {
      case TSweepWidth::Extended: InstallExtendedFunction(*candidate.listIndex); return;
      case TSweepWidth::Double: InstallDoubleFunction(*candidate.listIndex); return;
      case TSweepWidth::Single: InstallSingleFunction(*candidate.listIndex); return;
    }
  }
  InstallLoadedCandidate({candidate.label, candidate.routine});
}

TCandidateSet::TCandidateSet() : defaults(ListCandidates()), all_(defaults) {}

void TCandidateSet::Add(TCliCandidate candidate) {
  // The reference labels are taken too: the benchmark names its runs by them.
  const bool taken = std::ranges::find(all_, candidate.label, &TCliCandidate::label) != all_.end() ||
                     candidate.label == ReferenceExtendedLabel || candidate.label == ReferenceDoubleLabel ||
                     candidate.label == ReferenceSingleLabel;
  if (taken) throw TUsageError("the label '" + candidate.label + "' is taken already");
  all_.push_back(std::move(candidate));
}
