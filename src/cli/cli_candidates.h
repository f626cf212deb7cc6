// The routines the command line can name: the seven candidates of the window's lists, routines
// from outside the lists (test-only or loaded ones), and the three reference runs of the
// benchmark.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/round_unit.h"
#include "harness/validation.h"

// "extended", "double" or "single".
std::string_view WidthName(TSweepWidth width);

struct TCliCandidate {
  std::string label;
  std::variant<TRoundExtendedFunction, TRoundDoubleFunction, TRoundSingleFunction> routine;
  // The entry of the width's list, installed through the list's installation; none for a
  // routine outside the lists, which is written into the slot directly.
  std::optional<int> listIndex;

  // The alternatives are in the order of TSweepWidth.
  TSweepWidth Width() const { return static_cast<TSweepWidth>(routine.index()); }
};

// The seven, in list order: Extended, Double, Single.
std::vector<TCliCandidate> ListCandidates();

// Puts the candidate in the slot of its width, where the harness reads it at every call.
void InstallCandidate(const TCliCandidate& candidate);

// A benchmark run: a candidate's run through its slot, or a reference run.
struct TBenchTarget {
  std::string label;
  TSweepWidth width;
  std::optional<TCliCandidate> candidate;  // none for a reference run
};

// What "Benchmark All" runs: the three reference runs, then the seven candidates.
std::vector<TBenchTarget> AllBenchTargets();
