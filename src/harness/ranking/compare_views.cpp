/*
 * Renders a finished comparison as text and decides nothing about the runs itself. The two noise
 * floors come first, then a line for each file measured on a busy machine, then the runs in the
 * order the comparison holds them. A label compared on both measures takes two lines, one per
 * measure.
 */
#include "harness/ranking/compare_views.h"

#include "core/text_format.h"

namespace {

// Takes a fraction, not a percentage: 0.034 gives 3.4%.
std::string Percent(double fraction) { return Format("%.1f%%", fraction * 100); }

std::string SideText(const TSideRatio& side) {
  return Format("%.3fx (%.3f to %.3f)", side.median, side.low, side.high);
}

std::string VerdictText(const TFileComparison& comparison, const TComparedRun& run) {
  switch (run.change.verdict) {
    case TChangeVerdict::Faster:
      return "faster";
    case TChangeVerdict::Slower:
      // failAbove may be empty, but CompareFiles sets aboveLimit only when a limit was given, so
      // it has a value when it is read here.
      return run.aboveLimit ? "slower (more than " + Format("%g", *comparison.failAbove) + "%)" : "slower";
    case TChangeVerdict::NoChange:
      break;
  }
  // The floor quoted is that of the run's own measure, the one CompareFiles judged it against.
  return "no change beyond noise (±" + Percent(comparison.FloorOf(run.measure).value) + ")";
}

std::string FloorText(const TNoiseFloor& floor) {
  switch (floor.source) {
    case TNoiseSource::Files:
      return Percent(floor.value) + " (the largest spread of a ratio between files of one side)";
    case TNoiseSource::Processes:
      return Percent(floor.value) + " (the largest spread of a ratio between the processes of a file)";
    case TNoiseSource::Default:
      break;
  }
  return Percent(floor.value) + " (the default; give several files per side to measure it)";
}

}  // namespace

std::vector<std::string> CompareLines(const TFileComparison& comparison) {
  std::vector<std::string> lines{"noise floor: " + FloorText(comparison.sweepFloor),
                                 "noise floor on the fixed argument: " + FloorText(comparison.fixedFloor)};
  for (const TFileComparison::TBusyFile& busy : comparison.busyFiles)
    lines.push_back(
        Format("measured on a busy machine: %s, the other CPUs %.0f%% busy; a change against it can be "
               "the machine's",
               busy.path.c_str(), busy.otherCpusBusy * 100));
  for (const TComparedRun& run : comparison.runs) {
    std::string line = run.label + "\t";
    switch (run.kind) {
      case TComparedRunKind::OnlyIn:
        line += "only in " + run.onlyIn;
        break;
      case TComparedRunKind::NoRatio:
        line += "no ratio: no baseline of its width ran beside it in every file";
        break;
      case TComparedRunKind::Baseline:
        line += "the baseline of the " + run.width + " runs";
        break;
      case TComparedRunKind::Compared:
        // Only the fixed argument is marked; a line without the mark is about the sweep step.
        if (run.measure == TRatioMeasure::FixedArgument) line += "fixed argument: ";
        // BASE's side stands left of the arrow and NEW's right. The change is a fraction printed
        // with its sign, so 0.04 reads +4.0%.
        line += SideText(run.change.base) + " -> " + SideText(run.change.next) + " " + run.baseline +
                Format(", %+.1f%%: ", run.change.change * 100) + VerdictText(comparison, run);
        break;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}
