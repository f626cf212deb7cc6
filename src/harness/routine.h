// A routine the parts run: one of the seven candidates of the window's lists, or a routine from
// outside the lists (a test build's wrong routines, a routine loaded from a shared object).
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/round_unit.h"
#include "core/width.h"

struct TRoutine {
  std::string label;
  std::variant<TRoundExtendedFunction, TRoundDoubleFunction, TRoundSingleFunction> routine;
  // The entry of the width's list, installed through the list's installation; none for a
  // routine outside the lists, which is written into the slot directly.
  std::optional<int> listIndex;
  // A routine from outside the program (--load): each of its validations and timed runs is
  // checked after every call and runs in a child process of its own (isolation/isolated_run.h),
  // stopped after this many seconds. None for the routines built into the program.
  std::optional<int> isolatedSeconds = std::nullopt;
  // The shared object a loaded routine came from, as named; none for the built-in ones.
  std::optional<std::string> library = std::nullopt;

  // The alternatives are in the order of TSweepWidth.
  TSweepWidth Width() const { return static_cast<TSweepWidth>(routine.index()); }
};

// Unchecked: the built-in candidates, timed and validated exactly as the window does. Checked:
// a routine from outside the program; after every call of it a run compares the unit with its
// state at the start (core/unit_watch.h) and stops at the first change, which it reports, with
// the unit reinitialised (StartupInitialise).
enum class TCallCheck { Unchecked, Checked };

// The seven, in list order: Extended, Double, Single.
std::vector<TRoutine> ListCandidates();

// Puts the routine in the slot of its width, where the parts read it at every call.
void InstallCandidate(const TRoutine& candidate);
