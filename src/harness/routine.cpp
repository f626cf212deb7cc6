#include "harness/routine.h"

#include "core/candidates.h"
#include "harness/isolation/loaded_candidate.h"

namespace {

template <typename Function, std::size_t N>
void AppendList(std::vector<TRoutine>& all, const std::array<TCandidate<Function>, N>& list) {
  for (std::size_t i = 0; i < N; ++i) all.push_back({std::string(list[i].label), list[i].routine, static_cast<int>(i)});
}

}  // namespace

std::vector<TRoutine> ListCandidates() {
  std::vector<TRoutine> all;
  AppendList(all, ExtendedCandidates);
  AppendList(all, DoubleCandidates);
  AppendList(all, SingleCandidates);
  return all;
}

void InstallCandidate(const TRoutine& candidate) {
  if (candidate.listIndex) {
    switch (candidate.Width()) {
      case TSweepWidth::Extended:
        InstallExtendedFunction(*candidate.listIndex);
        return;
      case TSweepWidth::Double:
        InstallDoubleFunction(*candidate.listIndex);
        return;
      case TSweepWidth::Single:
        InstallSingleFunction(*candidate.listIndex);
        return;
    }
  }
  InstallLoadedCandidate({candidate.label, candidate.routine});
}
