// compare's part: the runs of JSON documents of `benchmark --repeat N --json` or `rank --json`,
// made on separate occasions, compared run by run on each target's ratios to its width's baseline
// in the same rounds (machine-speed free), the sweep's and the fixed argument's, each against a
// noise floor of its own: the spread between several files of one side, or between the processes
// of a file, or a default (run_comparison.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "harness/ranking/ratio_ranking.h"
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
  TRatioMeasure measure = TRatioMeasure::Sweep;  // Compared: a line for each
  std::string onlyIn;       // OnlyIn: the file it is in, or "BASE" / "NEW" for a side of several files
  std::string width;        // Baseline: the width of the runs it is the baseline of
  std::string baseline;     // Compared: the run its ratios are to
  TRatioChange change{};    // Compared
  bool aboveLimit = false;  // Compared, slower by more than the comparison's failAbove
};

// Where a noise floor comes from.
enum class TNoiseSource { Default, Files, Processes };

struct TNoiseFloor {
  double value;
  TNoiseSource source;  // Files: the largest spread of a ratio between the files of one side;
                        // Processes: between the processes of one file (a side of one file)
};

struct TFileComparison {
  std::optional<double> failAbove;  // a run slower by more than this percentage fails the comparison
  TNoiseFloor sweepFloor;
  TNoiseFloor fixedFloor;
  // Every label of either side, BASE's first; a compared one twice, the sweep then the fixed
  // argument.
  std::vector<TComparedRun> runs;
  // The files measured while the other CPUs were half busy or more (machine_load.h): other work
  // can move a ratio in every process at once, so a change against such a file can be the
  // machine's.
  struct TBusyFile {
    std::string path;
    double otherCpusBusy;
  };
  std::vector<TBusyFile> busyFiles;
  const TNoiseFloor& FloorOf(TRatioMeasure measure) const {
    return measure == TRatioMeasure::Sweep ? sweepFloor : fixedFloor;
  }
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
