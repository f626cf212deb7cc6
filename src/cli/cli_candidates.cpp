#include "cli/cli_candidates.h"

#include "core/candidates.h"

std::string_view WidthName(TSweepWidth width) {
  switch (width) {
    case TSweepWidth::Extended: return "extended";
    case TSweepWidth::Double: return "double";
    case TSweepWidth::Single: return "single";
  }
  return "";
}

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
  std::visit(
      [](auto routine) {
        using Function = decltype(routine);
        if constexpr (std::is_same_v<Function, TRoundExtendedFunction>) RoundExtendedFunction = routine;
        else if constexpr (std::is_same_v<Function, TRoundDoubleFunction>) RoundDoubleFunction = routine;
        else RoundSingleFunction = routine;
      },
      candidate.routine);
}

std::vector<TBenchTarget> AllBenchTargets() {
  std::vector<TBenchTarget> all{
      {std::string(ReferenceExtendedLabel), TSweepWidth::Extended, std::nullopt},
      {std::string(ReferenceDoubleLabel), TSweepWidth::Double, std::nullopt},
      {std::string(ReferenceSingleLabel), TSweepWidth::Single, std::nullopt},
  };
  for (auto& candidate : ListCandidates()) {
    const TSweepWidth width = candidate.Width();
    all.push_back({candidate.label, width, std::move(candidate)});
  }
  return all;
}
