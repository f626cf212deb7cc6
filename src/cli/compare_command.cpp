// compare: the runs of JSON documents of `benchmark --repeat N --json` or `rank --json`, made on
// separate occasions, compared run by run on each target's ratio to its width's baseline in the
// same rounds (machine-speed free), against a noise floor: the spread between several files of
// one side, or a default.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/json_document.h"
#include "cli/usage_error.h"
#include "core/errors.h"
#include "core/text_format.h"
#include "core/width.h"
#include "harness/timing/conversion_timing.h"
#include "harness/timing/ranking.h"
#include "harness/timing/ratio_ranking.h"
#include "harness/timing/run_comparison.h"

namespace {

using json = nlohmann::json;

// One target's per-round ratios to its width's baseline in one file.
struct TFileRatios {
  std::string width;
  std::string baseline;
  std::vector<double> perRound;
};

struct TComparedFile {
  std::string path;
  std::string command;
  json machine;
  std::map<std::string, TFileRatios> ratios;  // by label; the baselines included
  std::vector<std::string> labels;            // every result's label, in the file's order
  std::vector<std::string> unpaired;          // results with no baseline of their width
};

TSweepWidth WidthOf(const std::string& name) {
  if (const auto width = WidthNamed(name)) return *width;
  throw TUsageError("unknown width \"" + name + "\"");
}

// The machine record as benchmark and rank write it: an object with the CPU model, the CPU count
// and the control word.
void RequireMachine(const json& machine) {
  if (!machine.is_object() || !machine.contains("cpuModel") || !machine["cpuModel"].is_string() ||
      !machine.contains("cpuCount") || !machine["cpuCount"].is_number_integer() || !machine.contains("controlWord") ||
      !machine["controlWord"].is_string())
    throw TUsageError("its machine record is malformed (an object with cpuModel, cpuCount and controlWord expected): " +
                      machine.dump());
}

// The runs of the file, their baselines (the one its rankings name, or the reference of the
// width) and each run's per-round ratio of the whole sweep step, computed again from the trials.
void ReadRatios(TComparedFile& file, const json& document) {
  std::vector<TRankedRun> runs;
  for (const json& result : document.at("results")) {
    TRankedRun run{result.at("label").get<std::string>(), WidthOf(result.at("width").get<std::string>()),
                   result.value("reference", false), {}};
    file.labels.push_back(run.label);
    if (result.contains("conversionTiming")) run.timings = TConversionTimings::FromJson(result["conversionTiming"]);
    if (run.timings.Count() > 0) runs.push_back(std::move(run));
  }
  std::map<TSweepWidth, std::size_t> baselines;
  if (document.contains("rankings"))
    for (const json& ranking : document["rankings"]) {
      if (ranking.at("measure") != "sweep") continue;
      const std::string label = ranking.at("baseline").get<std::string>();
      const auto found = std::ranges::find(runs, label, &TRankedRun::label);
      if (found == runs.end()) throw TUsageError("the baseline " + label + " has no trials");
      baselines[found->width] = static_cast<std::size_t>(found - runs.begin());
    }
  std::set<TSweepWidth> paired;
  for (const TWidthRatios& width : RankRatios(runs, baselines)) {
    if (width.measure != TRatioMeasure::Sweep) continue;
    paired.insert(width.width);
    for (std::size_t target = 0; target < width.runs.size(); ++target)
      file.ratios[runs[width.runs[target]].label] = {std::string(RoundWidthName(width.width)),
                                                       runs[width.baseline].label, width.ranking.ratios[target]};
  }
  for (const TRankedRun& run : runs)
    if (!paired.contains(run.width)) file.unpaired.push_back(run.label);
}

TComparedFile ReadDocument(const std::string& path) {
  TComparedFile file{path, {}, {}, {}, {}, {}};
  const json document = ReadJsonDocument(path);
  try {
    if (!document.is_object() || !document.contains("command") || !document["command"].is_string() ||
        (document["command"] != "benchmark" && document["command"] != "rank") || !document.contains("machine"))
      throw TUsageError("it is not the JSON of `benchmark --json` or `rank --json`");
    file.command = document["command"].get<std::string>();
    RequireMachine(document["machine"]);
    file.machine = document["machine"];
    ReadRatios(file, document);
  } catch (const json::exception& error) {
    throw TUsageError(path + " is not JSON that compare can read: " + error.what());
  } catch (const TWorkbenchError& error) {
    throw TUsageError(path + ": " + error.what());
  }
  return file;
}

// Refuses files of two kinds (a rank's trials and a benchmark's repetitions measure different
// things), under different control words or from different machines.
void RequireComparable(const TComparedFile& first, const TComparedFile& other) {
  if (first.command != other.command)
    throw TUsageError("cannot compare: " + first.path + " is the JSON of " + first.command + " but " + other.path +
                      " of " + other.command);
  for (const char* key : {"controlWord", "cpuModel", "cpuCount"}) {
    const json& a = first.machine[key];
    const json& b = other.machine[key];
    if (a != b)
      throw TUsageError("cannot compare: " + std::string(key) + " " + a.dump() + " in " + first.path + " but " +
                        b.dump() + " in " + other.path);
  }
}

struct TCompareRequest {
  std::vector<std::string> base;
  std::vector<std::string> next;
  std::optional<double> failAbove;
};

// One side's ratios of `label`, one per file that has it; the width and baseline agreed on.
struct TSideRuns {
  std::vector<std::vector<double>> runs;
  std::vector<double> medians;
};

std::string Percent(double fraction) { return Format("%.1f%%", fraction * 100); }

std::string SideText(const TSideRatio& side) { return Format("%.3fx (%.3f to %.3f)", side.median, side.low, side.high); }

int RunCompare(const TCompareRequest& request) {
  std::vector<TComparedFile> base, next;
  for (const std::string& path : request.base) base.push_back(ReadDocument(path));
  for (const std::string& path : request.next) next.push_back(ReadDocument(path));
  for (const TComparedFile& file : base) RequireComparable(base.front(), file);
  for (const TComparedFile& file : next) RequireComparable(base.front(), file);

  // Every label of either side, BASE's first, with its width and baseline, which must agree.
  std::vector<std::string> labels;
  std::map<std::string, const TFileRatios*> first;
  for (const std::vector<TComparedFile>* side : {&base, &next})
    for (const TComparedFile& file : *side)
      for (const auto& [label, ratios] : file.ratios) {
        const auto [place, added] = first.emplace(label, &ratios);
        if (added) continue;
        if (place->second->width != ratios.width)
          throw TUsageError("cannot compare " + label + ": " + place->second->width + " in one file but " +
                            ratios.width + " in " + file.path);
        if (place->second->baseline != ratios.baseline)
          throw TUsageError("cannot compare " + label + ": its ratios are to " + place->second->baseline +
                            " in one file but to " + ratios.baseline + " in " + file.path);
      }
  for (const std::vector<TComparedFile>* side : {&base, &next})
    for (const TComparedFile& file : *side)
      for (const std::string& label : file.labels)
        if (std::ranges::find(labels, label) == labels.end()) labels.push_back(label);

  const auto sideRuns = [](const std::vector<TComparedFile>& side, const std::string& label) {
    TSideRuns runs;
    for (const TComparedFile& file : side)
      if (const auto found = file.ratios.find(label); found != file.ratios.end()) {
        runs.runs.push_back(found->second.perRound);
        runs.medians.push_back(EstimateRatio(found->second.perRound).median);
      }
    return runs;
  };
  std::vector<std::vector<double>> groups;
  for (const std::string& label : labels)
    for (const std::vector<TComparedFile>* side : {&base, &next}) groups.push_back(sideRuns(*side, label).medians);
  const std::optional<double> measured = MeasuredNoiseFloor(groups);
  const double floor = measured.value_or(DefaultNoiseFloor);

  std::vector<std::string> lines{
      "noise floor: " + Percent(floor) +
      (measured ? " (the largest spread of a ratio between files of one side)"
                : " (the default; give several files per side to measure it)")};
  bool failed = false, common = false;
  const auto where = [](const std::vector<TComparedFile>& side) { return side.size() == 1 ? side.front().path : "BASE"; };
  for (const std::string& label : labels) {
    const TSideRuns before = sideRuns(base, label), after = sideRuns(next, label);
    const auto known = first.find(label);
    if (before.runs.empty() || after.runs.empty()) {
      const bool inBase = std::ranges::any_of(base, [&](const TComparedFile& f) { return std::ranges::find(f.labels, label) != f.labels.end(); });
      const bool inNext = std::ranges::any_of(next, [&](const TComparedFile& f) { return std::ranges::find(f.labels, label) != f.labels.end(); });
      if (inBase && inNext)
        lines.push_back(label + "\tno ratio: no baseline of its width ran beside it in every file");
      else
        lines.push_back(label + "\tonly in " + (inBase ? where(base) : next.size() == 1 ? next.front().path : "NEW"));
      continue;
    }
    common = true;
    const TFileRatios& ratios = *known->second;
    if (label == ratios.baseline) {
      lines.push_back(label + "\tthe baseline of the " + ratios.width + " runs");
      continue;
    }
    const TRatioChange change = CompareSides(SideRatioOf(before.runs), SideRatioOf(after.runs), floor);
    std::string line = label + "\t" + SideText(change.base) + " -> " + SideText(change.next) + " " + ratios.baseline +
                       Format(", %+.1f%%: ", change.change * 100);
    switch (change.verdict) {
      case TChangeVerdict::Faster: line += "faster"; break;
      case TChangeVerdict::Slower:
        line += "slower";
        if (request.failAbove && change.change * 100 > *request.failAbove) {
          line += " (more than " + Format("%g", *request.failAbove) + "%)";
          failed = true;
        }
        break;
      case TChangeVerdict::NoChange: line += "no change beyond noise (±" + Percent(floor) + ")"; break;
    }
    lines.push_back(line);
  }
  if (!common) {
    ReportError("cannot compare: NEW has none of BASE's runs with a ratio to compare");
    return ExitUnusable;
  }
  for (const std::string& line : lines) std::cout << line << '\n';
  std::cout << std::flush;
  return failed ? ExitValidationFailed : ExitPassed;
}

class TCompareCommand : public TCommand {
 public:
  explicit TCompareCommand(CLI::App& parent)
      : command_(*parent.add_subcommand("compare",
                                        "Compare the runs of JSON documents of `benchmark --repeat N --json`\n"
                                        "or `rank --json`, measured on the same machine under the same control\n"
                                        "word: BASE NEW, or BASE... -- NEW... with several runs of each side.")) {
    command_.add_option("BASE", request_.base, "The earlier JSON document(s); before -- when there are several")
        ->required();
    // What the files after "--" become (MarkCompareSides); not typed by the user.
    command_.add_option(std::string(CompareNewSideOption), request_.next)->group("");
    RequireNumberIn(command_.add_option("--fail-above", request_.failAbove,
                                        "Exit with status 1 when a run got slower by more than PCT percent"),
                    0, 1e6)
        ->type_name("PCT");
  }

  CLI::App& Options() override { return command_; }
  bool RunsCandidates() const override { return false; }

  std::string OutputHelp() const override {
    return R"help(Output of compare:
  Runs on separate occasions, not trials, are the unit: the machine's speed changes between
  them, so compare compares each run's ratio to the baseline of its width measured in the same
  rounds (the reference, or rank's --baseline), computed again from the trials or repetitions
  of each file. First the noise floor: with two files or more on a side, the largest spread
  (max/min - 1) of a run's median ratio between the files of one side; otherwise 2%. Then one
  line per run, BASE's first: the label, a tab, the median ratio with its 95% interval in BASE
  and in NEW (several files: the median of their medians and the span of their intervals),
  the baseline, the change in %, and the verdict: "faster" or "slower" when the two intervals
  lie apart and the change exceeds the noise floor, otherwise "no change beyond noise (±X%)".
  Runs in one side only are listed as "only in FILE". Refused (status 2): files of different
  kinds (rank against benchmark), control words, CPU models or CPU counts, a malformed machine
  record, a run of different widths or baselines, and a NEW with none of BASE's runs.
  Exit status 1 with --fail-above PCT when a run got slower by more than PCT%.)help";
  }
  std::string ExamplesHelp() const override {
    return R"(Examples of compare:
  roundbench-cli rank --json > base.json
  roundbench-cli compare base.json new.json --fail-above 5
  roundbench-cli compare base1.json base2.json -- new1.json new2.json)";
  }

  int Run(const TCandidateSet&) override {
    if (request_.next.empty()) {
      if (request_.base.size() != 2)
        throw TUsageError("compare: give BASE NEW, or BASE... -- NEW... (got " + std::to_string(request_.base.size()) +
                          " files and no --)");
      request_.next = {request_.base.back()};
      request_.base.pop_back();
    }
    return RunCompare(request_);
  }

 private:
  CLI::App& command_;
  TCompareRequest request_;
};

}  // namespace

void MarkCompareSides(std::vector<std::string>& arguments) {
  const auto command = std::ranges::find_if(arguments, [](const std::string& a) { return !a.starts_with("-"); });
  if (command == arguments.end() || *command != "compare") return;
  const auto separator = std::find(command, arguments.end(), "--");
  if (separator != arguments.end()) *separator = std::string(CompareNewSideOption);
}

std::unique_ptr<TCommand> MakeCompareCommand(CLI::App& parent) {
  auto command = std::make_unique<TCompareCommand>(parent);
  SetCommandFooter(command->Options(), command->OutputHelp(), command->ExamplesHelp(), false);
  return command;
}
