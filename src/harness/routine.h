// A routine the parts run: one of the seven candidates of the window's lists, or a routine from
// outside the lists (a test build's wrong routines, a routine loaded from a shared object).
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/errors.h"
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

// The routine of a PATH:SYMBOL:WIDTH[:LABEL] request loaded from its shared object
// (isolation/loaded_candidate.h, which throws TWorkbenchError), each of its runs checked and
// isolated with the time limit `isolatedSeconds`.
TRoutine LoadRoutine(std::string_view request, int isolatedSeconds);

// The routines a run can name by label (the seven and those added from outside the lists), and
// those it runs when none is named.
class TRoutineSet {
 public:
  // The seven, which are also the default run.
  TRoutineSet();

  // Makes `routine` nameable. A label that is already taken is refused with TWorkbenchError.
  void Add(TRoutine routine);
  const std::vector<TRoutine>& All() const { return all_; }

  // What runs when no label is named.
  std::vector<TRoutine> defaults;

 private:
  std::vector<TRoutine> all_;
};

// "a, b, c": the labels of `items`.
template <typename T>
std::string JoinLabels(const std::vector<T>& items) {
  std::string joined;
  for (const auto& item : items) joined.append(joined.empty() ? "" : ", ").append(item.label);
  return joined;
}

// The entries of `available` named by `labels`, in the order given (a label may repeat), or
// `defaults` when none is named. An unknown label is refused with TWorkbenchError.
template <typename T>
std::vector<T> ResolveLabels(const std::vector<std::string>& labels, const std::vector<T>& available,
                             const std::vector<T>& defaults) {
  if (labels.empty()) return defaults;
  std::vector<T> chosen;
  for (const auto& label : labels) {
    const auto found = std::ranges::find(available, label, &T::label);
    if (found == available.end())
      throw TWorkbenchError("unknown label '" + label + "': choose from " + JoinLabels(available));
    chosen.push_back(*found);
  }
  return chosen;
}

// Puts the routine in the slot of its width, where the parts read it at every call.
void InstallCandidate(const TRoutine& candidate);
