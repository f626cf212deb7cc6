// compare's part: the runs of JSON documents of `benchmark --repeat N --json` or `rank --json`,
// made on separate occasions, compared run by run on each target's ratio to its width's baseline
// in the same rounds (machine-speed free), against a noise floor: the spread between several
// files of one side, or a default (run_comparison.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "harness/ranking/run_comparison.h"

enum class TComparedRunKind {
  OnlyIn,    // in the files of one side only
  NoRatio,   // in both, but without a baseline of its width beside it in every file
  Baseline,  // the baseline of its width's runs
  Compared,  // its ratio on both sides
};

struct TComparedRun {
  std::string label;
  TComparedRunKind kind;
  std::string onlyIn;    // OnlyIn: the file it is in, or "BASE" / "NEW" for a side of several files
  std::string width;     // Baseline: the width of the runs it is the baseline of
  std::string baseline;  // Compared: the run its ratios are to
  TRatioChange change{};  // Compared
  bool aboveLimit = false;  // Compared, slower by more than the comparison's failAbove
};

struct TFileComparison {
  std::optional<double> failAbove;  // a run slower by more than this percentage fails the comparison
  double noiseFloor;
  bool floorMeasured;              // the spread between files of one side; otherwise the default
  std::vector<TComparedRun> runs;  // every label of either side, BASE's first
};

// Reads the files of both sides and compares them. TWorkbenchError, naming the file, for one that
// cannot be read or is not such a document; for files of different kinds (a rank's trials and a
// benchmark's repetitions measure different things), control words, CPU models or CPU counts; for
// a run of different widths or baselines in two files; and when NEW has none of BASE's runs with
// a ratio to compare.
TFileComparison CompareFiles(const std::vector<std::string>& base, const std::vector<std::string>& next,
                             std::optional<double> failAbove = std::nullopt);

// True when a run got slower by more than the comparison's failAbove.
bool ComparisonFailed(const TFileComparison& comparison);
