/*
 * Compares the JSON files of two sides, BASE and NEW, run by run. ReadDocument checks each file
 * and computes its per-round ratios again from the trials. CompareFiles then makes sure that the
 * files belong together, measures a noise floor for each measure and judges each label's change
 * against it. Labels tie the files together, so a label must have the same width and baseline
 * wherever it has ratios. What these checks refuse is thrown as a TWorkbenchError, and the caller
 * gets no partial comparison.
 */
#include "harness/ranking/file_comparison.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

#include "core/errors.h"
#include "core/width.h"
#include "harness/machine/machine_load.h"
#include "harness/ranking/ratio_ranking.h"
#include "harness/report/json_document.h"
#include "harness/timing/conversion_timing_views.h"
#include "harness/timing/ranked_run.h"

namespace {

using json = nlohmann::json;

// One target's per-round ratios to its width's baseline in one file, and the process of each
// round (none for a file of one process).
struct TFileRatios {
  // The width's name rather than the enum, as it is compared between files and put into messages
  // as text.
  std::string width;
  std::string baseline;
  std::vector<double> perRound;
  std::vector<int> processOf;
};

// CompareFiles adds a label's runs in this order, so the sweep's line comes before the fixed
// argument's.
constexpr TRatioMeasure Measures[] = {TRatioMeasure::Sweep, TRatioMeasure::FixedArgument};

// One input file reduced to what the comparison needs, filled by ReadDocument and not changed
// after it.
struct TComparedFile {
  std::string path;
  std::string command;
  json machine;
  // Per measure, by label; the baselines included.
  std::map<TRatioMeasure, std::map<std::string, TFileRatios>> ratios;
  // Includes results without trials, which have no entry in ratios. Holds relies on this to tell a
  // run without a ratio from one that is not in the file.
  std::vector<std::string> labels;      // every result's label, in the file's order
  std::optional<double> otherCpusBusy;  // rank's: how busy the other CPUs were while it ran
};

// The message does not name the file; ReadDocument's handler puts the path before it.
TSweepWidth WidthOf(const std::string& name) {
  if (const auto width = WidthNamed(name)) return *width;
  throw TWorkbenchError("unknown width \"" + name + "\"");
}

// The machine record as benchmark and rank write it: an object with the CPU model, the CPU count
// and the control word.
void RequireMachine(const json& machine) {
  // Each key is tested before it is indexed, because operator[] on a const json with a missing key
  // is undefined behaviour. RequireComparable indexes the same three keys without a test and
  // depends on this check.
  if (!machine.is_object() || !machine.contains("cpuModel") || !machine["cpuModel"].is_string() ||
      !machine.contains("cpuCount") || !machine["cpuCount"].is_number_integer() || !machine.contains("controlWord") ||
      !machine["controlWord"].is_string())
    throw TWorkbenchError(
        "its machine record is malformed (an object with cpuModel, cpuCount and controlWord expected): " +
        machine.dump());
}

// The runs of the file, their baselines (the one its rankings name, or the reference of the
// width) and each run's per-round ratios of the sweep step and of the fixed argument's, computed
// again from the trials, with the process of each round where the rankings name them.
void ReadRatios(TComparedFile& file, const json& document) {
  // Holds only the results that have trials, so its indices can differ from those of the file's
  // results. The baselines below and the runs RankRatios returns are indices into this vector.
  std::vector<TRankedRun> runs;
  for (const json& result : document.at("results")) {
    TRankedRun run{result.at("label").get<std::string>(),
                   WidthOf(result.at("width").get<std::string>()),
                   result.value("reference", false),
                   {}};
    // The label is kept before the trials are looked at, and copied before run may be moved away
    // below.
    file.labels.push_back(run.label);
    if (result.contains("conversionTiming")) run.timings = ConversionTimingsFromJson(result["conversionTiming"]);
    if (run.timings.Count() > 0) runs.push_back(std::move(run));
  }
  std::map<TSweepWidth, std::size_t> baselines;
  std::map<TSweepWidth, std::vector<int>> processOf;
  if (document.contains("rankings"))
    for (const json& ranking : document["rankings"]) {
      // The baseline and the processes are stored per width and serve both measures, so the
      // sweep's ranking is enough and the others are skipped.
      if (ranking.at("measure") != "sweep") continue;
      const std::string label = ranking.at("baseline").get<std::string>();
      const auto found = std::ranges::find(runs, label, &TRankedRun::label);
      // A baseline without trials was never added to runs, so there is nothing to divide by and
      // the file is refused.
      if (found == runs.end()) throw TWorkbenchError("the baseline " + label + " has no trials");
      baselines[found->width] = static_cast<std::size_t>(found - runs.begin());
      if (ranking.contains("perRoundProcess") && !ranking["perRoundProcess"].empty())
        processOf[found->width] = ranking["perRoundProcess"].get<std::vector<int>>();
    }
  // Both measures get an entry even when the file yields no ratio, since SideRuns and CompareFiles
  // read them with at(), which throws on a missing key.
  for (TRatioMeasure measure : Measures) file.ratios[measure] = {};
  const TSweepWorkload workload = file.command == "rank" ? TSweepWorkload::Stretch : TSweepWorkload::WholeSweep;
  // ranking.ratios runs parallel to width.runs, whose entries index runs. With width.runs {0, 2},
  // ratios[1] belongs to runs[2].
  for (const TWidthRatios& width : RankRatios(runs, baselines, workload, processOf))
    for (std::size_t target = 0; target < width.runs.size(); ++target)
      file.ratios[width.measure][runs[width.runs[target]].label] = {std::string(RoundWidthName(width.width)),
                                                                    runs[width.baseline].label,
                                                                    width.ranking.ratios[target], width.processOf};
}

TComparedFile ReadDocument(const std::string& path) {
  TComparedFile file{path, {}, {}, {}, {}, std::nullopt};
  const json document = ReadJsonDocument(path);
  // Reading the document stays outside the try, so errors from ReadJsonDocument pass on as they
  // are, while those raised below get the file's path put before them.
  try {
    // The order of the tests matters: each one makes the next valid, so that "command" is indexed
    // only on an object that has it.
    if (!document.is_object() || !document.contains("command") || !document["command"].is_string() ||
        (document["command"] != "benchmark" && document["command"] != "rank") || !document.contains("machine"))
      throw TWorkbenchError("it is not the JSON of `benchmark --json` or `rank --json`");
    file.command = document["command"].get<std::string>();
    RequireMachine(document["machine"]);
    file.machine = document["machine"];
    if (document.contains("otherCpusBusy") && document["otherCpusBusy"].is_number())
      file.otherCpusBusy = document["otherCpusBusy"].get<double>();
    // Missing keys and wrong types in the results surface here as json::exception, through at()
    // and get(), and become the first handler's message.
    ReadRatios(file, document);
  } catch (const json::exception& error) {
    throw TWorkbenchError(path + " is not JSON that compare can read: " + error.what());
  } catch (const TWorkbenchError& error) {
    throw TWorkbenchError(path + ": " + error.what());
  }
  return file;
}

// Refuses files of two kinds (a rank's trials and a benchmark's repetitions measure different
// things), under different control words or from different machines.
void RequireComparable(const TComparedFile& first, const TComparedFile& other) {
  // The command is checked first, so files of two kinds are reported as such even when their
  // machines differ too.
  if (first.command != other.command)
    throw TWorkbenchError("cannot compare: " + first.path + " is the JSON of " + first.command + " but " + other.path +
                          " of " + other.command);
  for (const char* key : {"controlWord", "cpuModel", "cpuCount"}) {
    const json& a = first.machine[key];
    const json& b = other.machine[key];
    if (a != b)
      throw TWorkbenchError("cannot compare: " + std::string(key) + " " + a.dump() + " in " + first.path + " but " +
                            b.dump() + " in " + other.path);
  }
}

// One side's ratios of `label` on `measure`, one per file that has it, the processes of their
// rounds, their medians and the largest spread between the processes of a file.
struct TSideRuns {
  // runs, processOf and medians are parallel, with one entry per file that has a ratio for the
  // label. They can be shorter than the side, so an index here is not an index of the side's
  // files.
  std::vector<std::vector<double>> runs;
  std::vector<std::vector<int>> processOf;
  std::vector<double> medians;
  // Stays empty when no file has rounds from two or more processes, which NoiseFloorOf tells apart
  // from a spread of zero.
  std::optional<double> processSpread;
};

// Gathers what one side knows of a label. A file without a ratio for it is passed over, so empty
// runs mean that the whole side has none.
TSideRuns SideRuns(const std::vector<TComparedFile>& side, const std::string& label, TRatioMeasure measure) {
  TSideRuns runs;
  for (const TComparedFile& file : side) {
    const auto& ofMeasure = file.ratios.at(measure);
    if (const auto found = ofMeasure.find(label); found != ofMeasure.end()) {
      const TRatioEstimate estimate = EstimateRatio(found->second.perRound, found->second.processOf);
      runs.runs.push_back(found->second.perRound);
      runs.processOf.push_back(found->second.processOf);
      runs.medians.push_back(estimate.median);
      if (estimate.processes >= 2)
        runs.processSpread = std::max(runs.processSpread.value_or(0), estimate.processSpread);
    }
  }
  return runs;
}

// The floor of `measure`: from the files of a side with two or more, else from the processes of
// the files, else the default.
TNoiseFloor NoiseFloorOf(const std::vector<std::string>& labels, const std::vector<TComparedFile>& base,
                         const std::vector<TComparedFile>& next, TRatioMeasure measure) {
  // One group per label and side, so 3 labels give 6 groups. BASE and NEW are kept apart because a
  // real change between them would otherwise be counted as noise.
  std::vector<std::vector<double>> groups;
  std::optional<double> processes;
  for (const std::string& label : labels)
    for (const std::vector<TComparedFile>* side : {&base, &next}) {
      const TSideRuns runs = SideRuns(*side, label, measure);
      groups.push_back(runs.medians);
      // The largest spread over all labels and both sides, so that one floor serves every run of
      // the measure.
      if (runs.processSpread) processes = std::max(processes.value_or(0), *runs.processSpread);
    }
  if (const std::optional<double> files = MeasuredNoiseFloor(groups)) return {*files, TNoiseSource::Files};
  if (processes) return {*processes, TNoiseSource::Processes};
  return {DefaultNoiseFloor, TNoiseSource::Default};
}

// Asks whether a file lists the label at all, with or without a ratio. SideRuns answers the
// narrower question.
bool Holds(const std::vector<TComparedFile>& side, const std::string& label) {
  return std::ranges::any_of(
      side, [&](const TComparedFile& f) { return std::ranges::find(f.labels, label) != f.labels.end(); });
}

}  // namespace

// basePaths must name at least one file, since base.front() is what the files are checked against.
// Equality with that one file is enough for all of them to agree with each other.
TFileComparison CompareFiles(const std::vector<std::string>& basePaths, const std::vector<std::string>& nextPaths,
                             std::optional<double> failAbove) {
  std::vector<TComparedFile> base, next;
  for (const std::string& path : basePaths) base.push_back(ReadDocument(path));
  for (const std::string& path : nextPaths) next.push_back(ReadDocument(path));
  for (const TComparedFile& file : base) RequireComparable(base.front(), file);
  for (const TComparedFile& file : next) RequireComparable(base.front(), file);

  // Every label of either side, BASE's first, with its width and baseline, which must agree.
  std::vector<std::string> labels;
  // Points into base and next, so neither vector may grow or be moved from after this. The loop
  // over the labels below still reads through these pointers.
  std::map<std::string, const TFileRatios*> first;
  for (const std::vector<TComparedFile>* side : {&base, &next})
    for (const TComparedFile& file : *side)
      for (const auto& [label, ratios] : file.ratios.at(TRatioMeasure::Sweep)) {
        // emplace leaves an existing entry alone, so the first file with the label sets the width
        // and baseline that later files are held to.
        const auto [place, added] = first.emplace(label, &ratios);
        if (added) continue;
        if (place->second->width != ratios.width)
          throw TWorkbenchError("cannot compare " + label + ": " + place->second->width + " in one file but " +
                                ratios.width + " in " + file.path);
        if (place->second->baseline != ratios.baseline)
          throw TWorkbenchError("cannot compare " + label + ": its ratios are to " + place->second->baseline +
                                " in one file but to " + ratios.baseline + " in " + file.path);
      }
  for (const std::vector<TComparedFile>* side : {&base, &next})
    for (const TComparedFile& file : *side)
      for (const std::string& label : file.labels)
        if (std::ranges::find(labels, label) == labels.end()) labels.push_back(label);

  // The floors must be set before the runs are judged, as FloorOf is asked for them below. The two
  // empty lists are filled afterwards.
  TFileComparison comparison{failAbove,
                             NoiseFloorOf(labels, base, next, TRatioMeasure::Sweep),
                             NoiseFloorOf(labels, base, next, TRatioMeasure::FixedArgument),
                             {},
                             {}};
  for (const std::vector<TComparedFile>* side : {&base, &next})
    for (const TComparedFile& file : *side)
      if (MachineWasBusy(file.otherCpusBusy)) comparison.busyFiles.push_back({file.path, *file.otherCpusBusy});

  // Set by a label with sweep ratios on both sides, a baseline included. If none has them, the
  // comparison is refused at the end instead of returned without a single ratio.
  bool common = false;
  // A side of one file is named by its path, a side of several by the name of the side.
  const auto where = [](const std::vector<TComparedFile>& side, const char* name) {
    return side.size() == 1 ? side.front().path : std::string(name);
  };
  for (const std::string& label : labels) {
    // The sweep's ratios decide what kind of line a label gets; the fixed argument's are looked up
    // only for a run that is compared.
    const TSideRuns before = SideRuns(base, label, TRatioMeasure::Sweep),
                    after = SideRuns(next, label, TRatioMeasure::Sweep);
    TComparedRun run{label, TComparedRunKind::Compared, TRatioMeasure::Sweep, {}, {}, {}, {}};
    if (before.runs.empty() || after.runs.empty()) {
      const bool inBase = Holds(base, label);
      if (inBase && Holds(next, label)) {
        run.kind = TComparedRunKind::NoRatio;
      } else {
        // The label came from one of the files, so when the two sides do not both hold it, exactly
        // one does.
        run.kind = TComparedRunKind::OnlyIn;
        run.onlyIn = inBase ? where(base, "BASE") : where(next, "NEW");
      }
    } else {
      common = true;
      // The lookup cannot fail: both sides have a sweep ratio for the label, and the loop above
      // entered each such label.
      const TFileRatios& ratios = *first.at(label);
      if (label == ratios.baseline) {
        run.kind = TComparedRunKind::Baseline;
        run.width = ratios.width;
      } else {
        run.baseline = ratios.baseline;
        for (TRatioMeasure measure : Measures) {
          const TSideRuns was = SideRuns(base, label, measure), is = SideRuns(next, label, measure);
          run.measure = measure;
          run.change =
              CompareSides(SideRatioOf(was.runs, was.processOf, RerunDrift(measure)),
                           SideRatioOf(is.runs, is.processOf, RerunDrift(measure)), comparison.FloorOf(measure).value);
          // The change is a fraction and the limit a percentage: with failAbove 5, a change of
          // 0.06 is 6 > 5. The verdict must also be Slower, so a change within the noise never
          // passes the limit, however low it is set.
          run.aboveLimit =
              failAbove && run.change.verdict == TChangeVerdict::Slower && run.change.change * 100 > *failAbove;
          // Added as a copy, because run is used again for the next measure, which overwrites its
          // measure, change and aboveLimit.
          comparison.runs.push_back(run);
        }
        // Both measures have been added by now, and the push below would list the last one twice.
        continue;
      }
    }
    comparison.runs.push_back(std::move(run));
  }
  if (!common) throw TWorkbenchError("cannot compare: NEW has none of BASE's runs with a ratio to compare");
  return comparison;
}

// Without a limit no run has aboveLimit set, so the comparison then never counts as failed, even
// with slower runs.
bool ComparisonFailed(const TFileComparison& comparison) {
  return std::ranges::any_of(comparison.runs, &TComparedRun::aboveLimit);
}
