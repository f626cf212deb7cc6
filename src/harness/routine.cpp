/*
 * Collects the routines a run can name and puts a chosen one in place to be called. The three
 * candidate lists are flattened into one vector of TRoutine, which a TRoutineSet starts from and
 * Add extends. InstallCandidate later goes by listIndex: an entry of a list is installed by its
 * position there, anything else by its pointer.
 */
#include "harness/routine.h"

#include "core/candidates.h"
#include "harness/isolation/loaded_candidate.h"

namespace {

template <typename Function, std::size_t N>
void AppendList(std::vector<TRoutine>& all, const std::array<TCandidate<Function>, N>& list) {
  // The index restarts at 0 for each list, so it identifies a candidate only together with its
  // width.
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

TRoutine LoadRoutine(std::string_view request, int isolatedSeconds) {
  const TLoadRequest parsed = ParseLoadRequest(request);
  const TLoadedCandidate loaded = LoadCandidate(parsed);
  return {loaded.label, loaded.routine, std::nullopt, isolatedSeconds, parsed.path};
}

// Relies on `defaults` being declared before `all_`: members are initialised in declaration order,
// and `all_` copies it. Add later extends `all_` alone, so an added routine runs only when named.
TRoutineSet::TRoutineSet() : defaults(ListCandidates()), all_(defaults) {}

void TRoutineSet::Add(TRoutine routine) {
  // The reference labels are taken too: the benchmark names its runs by them.
  const bool taken = std::ranges::find(all_, routine.label, &TRoutine::label) != all_.end() ||
                     routine.label == ReferenceExtendedLabel || routine.label == ReferenceDoubleLabel ||
                     routine.label == ReferenceSingleLabel;
  if (taken) throw TWorkbenchError("the label '" + routine.label + "' is taken already");
  all_.push_back(std::move(routine));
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
