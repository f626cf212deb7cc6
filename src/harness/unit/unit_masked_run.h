// The masked runs of the unit check: every case of one operation, width and rounding under the
// three precisions with every exception masked, then with every flag left set before it. The
// edge cases (or a case file's) run through single probes, the random ones through batch probes,
// whose suspects run again singly to sort them into kinds. No operating-system call here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "harness/unit/unit_check.h"

// One unit of work: one operation, one width, one rounding, under the three precisions.
struct TUnitWorkItem {
  TX87Operation operation = TX87Operation::Fistp64;
  TSweepWidth width = TSweepWidth::Double;
  unsigned rounding = 0;
  std::vector<TCaseOperand> edges;        // the edge cases, or a case file's cases
  std::vector<TX87Outcome> fileOutcomes;  // a case file's results (then the model is not asked)
  std::vector<std::uint64_t> fileLines;
  std::string fileName;
  std::uint64_t randomBegin = 0, randomEnd = 0;  // the random cases, by number
  std::uint64_t seed = 1;
  bool sse = true;  // MXCSR set and read (UnitMxcsr); without SSE left alone (MXCSR 0)
  // The group's unmasked and empty-stack cases (unit_unmasked_run.h, unit_stack_run.h) instead
  // of masked ones: one such item per group of the model's.
  bool groupPasses = false;
  std::string notProbed;               // the reason the item is not run, if it is not
  bool loadRoundsByPrecision = false;  // injected: TUnitSettings::injectedRoundingLoad
};

// What an item found.
struct TUnitWorkResult {
  std::uint64_t cases = 0, probes = 0;
  std::array<std::uint64_t, UnitKindCount> counts{};
  std::array<std::optional<TUnitCase>, UnitKindCount> firsts;
  std::array<TUnitControlResult, 12> controls;  // by UnitControlIndex; an item fills its rounding's
  double seconds = 0;                           // measured by the caller, which has the clock
  // Sent back from the item's child process (isolation/child_result.h).
  auto Fields() { return std::tie(cases, probes, counts, firsts, controls, seconds); }
};

// Where a run writes the observed outcome of each case as a case-file line (--write).
class TUnitCaseLineSink {
 public:
  virtual ~TUnitCaseLineSink() = default;
  virtual void Write(const std::string& line) = 0;
};

// Runs the item; `write`, when given, takes a line per case.
TUnitWorkResult RunMaskedItem(const TUnitWorkItem& item, TUnitCaseLineSink* write);
