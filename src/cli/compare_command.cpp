// compare: the runs of two JSON documents of `benchmark --repeat N --json` or `rank --json`, run
// by run: both medians of the cost per conversion less the loop, the change, the U test's
// p-value and a verdict.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/json_document.h"
#include "harness/timing/conversion_timing.h"
#include "harness/timing/ranking.h"
#include "cli/usage_error.h"
#include "core/text_format.h"

namespace {

using json = nlohmann::json;

struct TComparedFile {
  std::string path;
  json document;
};

TComparedFile ReadDocument(const std::string& path) {
  try {
    TComparedFile file{path, ReadJsonDocument(path)};
    const json& command = file.document["command"];
    if (!file.document.contains("machine") || !command.is_string() ||
        (command != "benchmark" && command != "rank"))
      throw TUsageError(path + " is not the JSON of `benchmark --json` or `rank --json`");
    return file;
  } catch (const json::exception& error) {
    throw TUsageError(path + " is not JSON that compare can read: " + error.what());
  }
}

struct TComparedRun {
  std::string label;
  std::string width;
  TConversionTimings timings;
};

// The runs with repeated timings, in the order of the file.
std::vector<TComparedRun> RunsOf(const TComparedFile& file) {
  std::vector<TComparedRun> runs;
  try {
    for (const json& result : file.document.at("results")) {
      TComparedRun run{result.at("label").get<std::string>(), result.at("width").get<std::string>(), {}};
      if (result.contains("conversionTiming")) run.timings = TConversionTimings::FromJson(result["conversionTiming"]);
      runs.push_back(std::move(run));
    }
  } catch (const json::exception& error) {
    throw TUsageError(file.path + ": unexpected content: " + error.what());
  } catch (const TWorkbenchError& error) {
    throw TUsageError(file.path + ": unexpected content: " + error.what());
  }
  return runs;
}

// Refuses two files measured under different control words or on different machines.
void RequireComparable(const TComparedFile& base, const TComparedFile& next) {
  for (const char* key : {"controlWord", "cpuModel", "cpuCount"}) {
    const json& a = base.document["machine"][key];
    const json& b = next.document["machine"][key];
    if (a != b)
      throw TUsageError("cannot compare: " + std::string(key) + " " + a.dump() + " in " + base.path + " but " +
                        b.dump() + " in " + next.path);
  }
}

std::string MedianText(const TCostEstimate& cost) {
  char text[64];
  if (!cost.resolved) return "below resolution";
  std::snprintf(text, sizeof text, "%.3f ns", cost.spread.median);
  return text;
}

struct TCompareRequest {
  std::string base;
  std::string next;
  std::optional<double> failAbove;
};

int RunCompare(const TCompareRequest& request) {
  const TComparedFile base = ReadDocument(request.base), next = ReadDocument(request.next);
  RequireComparable(base, next);
  const std::vector<TComparedRun> baseRuns = RunsOf(base), nextRuns = RunsOf(next);
  bool failed = false;
  std::vector<std::string> lines;
  for (const TComparedRun& b : baseRuns) {
    const auto found = std::ranges::find(nextRuns, b.label, &TComparedRun::label);
    if (found == nextRuns.end()) {
      lines.push_back(b.label + "\tonly in " + base.path);
      continue;
    }
    const TComparedRun& n = *found;
    if (b.width != n.width)
      throw TUsageError("cannot compare " + b.label + ": " + b.width + " in " + base.path + " but " + n.width +
                        " in " + next.path);
    if (b.timings.Count() == 0 || n.timings.Count() == 0) {
      lines.push_back(b.label + "\tno repeated timings in " + (b.timings.Count() == 0 ? base.path : next.path) +
                      " (benchmark without --repeat)");
      continue;
    }
    const TCostMeasure measure = TCostMeasure::LessLoopNanoseconds;
    const TCostEstimate before = EstimateCost(b.timings.Values(measure)), after = EstimateCost(n.timings.Values(measure));
    std::string line = b.label + "\t" + MedianText(before) + " -> " + MedianText(after);
    std::optional<double> change;
    if (before.resolved && after.resolved) {
      change = (after.spread.median - before.spread.median) / before.spread.median * 100;
      char text[32];
      std::snprintf(text, sizeof text, ", %+.1f%%", *change);
      line += text;
    }
    try {
      const TUTestResult test = MannWhitneyU(b.timings.Values(measure), n.timings.Values(measure));
      line += ", p = " + PValueText(test.p) + ": ";
      if (!before.resolved && !after.resolved) {
        line += "below resolution in both";
      } else if (test.p >= SignificanceLevel) {
        line += "no significant change";
      } else {
        const bool slower = after.spread.median > before.spread.median;
        line += slower ? "slower" : "faster";
        if (slower && request.failAbove && (!change || *change > *request.failAbove)) {
          line += " (more than " + std::to_string(static_cast<int>(std::lround(*request.failAbove))) + "%)";
          failed = true;
        }
      }
    } catch (const TSampleTooSmall& error) {
      line += std::string(": not tested, ") + error.what();
    }
    lines.push_back(line);
  }
  for (const TComparedRun& n : nextRuns)
    if (std::ranges::find(baseRuns, n.label, &TComparedRun::label) == baseRuns.end())
      lines.push_back(n.label + "\tonly in " + next.path);
  for (const std::string& line : lines) std::cout << line << '\n';
  std::cout << std::flush;
  return failed ? ExitValidationFailed : ExitPassed;
}

class TCompareCommand : public TCommand {
 public:
  explicit TCompareCommand(CLI::App& parent)
      : command_(*parent.add_subcommand("compare",
                                        "Compare the runs of two JSON documents of `benchmark --repeat N --json`\n"
                                        "or `rank --json`, measured on the same machine under the same control word.")) {
    command_.add_option("BASE", request_.base, "The earlier JSON document")->required();
    command_.add_option("NEW", request_.next, "The later JSON document")->required();
    command_.add_option("--fail-above", request_.failAbove,
                        "Exit with status 1 when a run got significantly slower by more\nthan PCT percent")
        ->check(CLI::Range(0.0, 1e6))
        ->type_name("PCT");
  }

  CLI::App& Options() override { return command_; }
  bool RunsCandidates() const override { return false; }

  std::string OutputHelp() const override {
    return R"(Output of compare:
  One line per run present in both files, in BASE's order: the label, a tab, the median cost
  per conversion less the loop in BASE and in NEW (or "below resolution"), the change in %,
  the two-sided Mann-Whitney U test's p-value over the repetitions or trials, and the verdict:
  "faster" or "slower" (p below 0.05), "no significant change", or "below resolution in both".
  Runs present in only one file are listed as "only in FILE". Files of different control
  words, CPU models or CPU counts, or a run of different widths, are refused (status 2).
  Exit status 1 with --fail-above PCT when a run got significantly slower by more than PCT%
  (or from below resolution to a measurable cost).)";
  }
  std::string ExamplesHelp() const override {
    return R"(Examples of compare:
  roundbench-cli benchmark --repeat 20 --json > base.json
  roundbench-cli compare base.json new.json --fail-above 5)";
  }

  int Run(const TCandidateSet&) override { return RunCompare(request_); }

 private:
  CLI::App& command_;
  TCompareRequest request_;
};

}  // namespace

std::unique_ptr<TCommand> MakeCompareCommand(CLI::App& parent) {
  auto command = std::make_unique<TCompareCommand>(parent);
  SetCommandFooter(command->Options(), command->OutputHelp(), command->ExamplesHelp(), false);
  return command;
}
