// The candidate lists in window order, the installed-candidate slots and their installation.
#pragma once

#include <array>
#include <string_view>

#include "core/round_unit.h"

template <typename Function>
struct TCandidate {
  std::string_view label;
  Function routine;
};

inline constexpr std::array<TCandidate<TRoundExtendedFunction>, 3> ExtendedCandidates{{
    {"RoundExtendedTern2", RoundExtendedTern2},
    {"RoundExtendedTern4", RoundExtendedTern4},
    {"RoundExtendedIbis", RoundExtendedIbis},
}};
inline constexpr std::array<TCandidate<TRoundDoubleFunction>, 2> DoubleCandidates{{
    {"RoundDoubleTern2", RoundDoubleTern2},
    {"RoundDoubleIbis", RoundDoubleIbis},
}};
inline constexpr std::array<TCandidate<TRoundSingleFunction>, 2> SingleCandidates{{
    {"RoundSingleTern2", RoundSingleTern2},
    {"RoundSingleIbis", RoundSingleIbis},
}};

// The labels of the reference runs.
inline constexpr std::string_view ReferenceExtendedLabel = "RoundExtendedRTL";
inline constexpr std::string_view ReferenceDoubleLabel = "RoundDoubleRTL";
inline constexpr std::string_view ReferenceSingleLabel = "RoundSingleRTL";

// The slots every caller reads at every call. C linkage so the assembly harness can call
// through them by name.
extern "C" {
extern TRoundExtendedFunction RoundExtendedFunction;
extern TRoundDoubleFunction RoundDoubleFunction;
extern TRoundSingleFunction RoundSingleFunction;
}

// Install entry `index` of a list in its slot; any other index throws TWorkbenchError
// "Invalid function selected" and leaves the slot as it was.
void InstallExtendedFunction(int index);
void InstallDoubleFunction(int index);
void InstallSingleFunction(int index);
