/*
 * Defines the three slots through which the installed candidates are called, and replaces a slot's
 * routine by list index.
 */
#include "core/candidates.h"

#include "core/errors.h"

extern "C" {
// Each slot starts with entry 0 of its list, so a call made before any installation still reaches
// a routine.
TRoundExtendedFunction RoundExtendedFunction = RoundExtendedTern2;
TRoundDoubleFunction RoundDoubleFunction = RoundDoubleTern2;
TRoundSingleFunction RoundSingleFunction = RoundSingleTern2;
}

namespace {

template <typename Function, std::size_t N>
void Install(const std::array<TCandidate<Function>, N>& list, int index, Function& slot) {
  if (index < 0 || static_cast<std::size_t>(index) >= N) throw TWorkbenchError("Invalid function selected");
  slot = list[static_cast<std::size_t>(index)].routine;
}

}  // namespace

void InstallExtendedFunction(int index) { Install(ExtendedCandidates, index, RoundExtendedFunction); }
void InstallDoubleFunction(int index) { Install(DoubleCandidates, index, RoundDoubleFunction); }
void InstallSingleFunction(int index) { Install(SingleCandidates, index, RoundSingleFunction); }
