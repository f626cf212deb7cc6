// merge: the --json documents of the N shards of one run (validate --cases random --shard K/N, or
// validate --exhaustive --shard K/N) joined into the report of the whole run.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <iostream>

#include "cli/case_report.h"
#include "cli/command.h"
#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/declared_files.h"
#include "cli/exhaustive_command.h"
#include "cli/json_output.h"
#include "cli/junit_output.h"
#include "core/report_line.h"
#include "harness/cases/case_junit.h"
#include "harness/cases/case_merge.h"
#include "harness/cases/case_views.h"
#include "harness/exhaustive/exhaustive_junit.h"
#include "harness/exhaustive/exhaustive_run.h"
#include "harness/exhaustive/exhaustive_views.h"
#include "harness/report/json_document.h"
#include "harness/report/output_file.h"

namespace {

struct TPart {
  std::string name;
  nlohmann::json document;
};

TPart ReadPart(const std::string& name) { return {name, ReadJsonDocument(name)}; }

// Whether the part is an exhaustive run's (a flag of the document), a case run's otherwise.
bool IsExhaustive(const TPart& part) {
  const auto flag = part.document.find("exhaustive");
  if (flag == part.document.end()) return false;
  if (!flag->is_boolean()) throw TUsageError(part.name + ": its \"exhaustive\" is not true or false");
  return flag->get<bool>();
}

int MergeCases(const std::vector<TPart>& parts, bool json, const std::string& junit) {
  std::vector<TCasePart> cases;
  for (const TPart& part : parts) {
    try {
      cases.push_back({part.name, CaseReportFromJson(part.document)});
    } catch (const TWorkbenchError& error) {
      throw TUsageError(part.name + ": " + error.what());
    }
  }
  const TCaseRunReport merged = MergeCaseRuns(cases);
  WriteJUnit(junit, {CaseRunJUnit(merged)});
  return PrintCaseReport(merged, json, std::cout);
}

// The whole run's report lines (--json: its document), with the errors of the checks that gave
// no result.
int MergeExhaustive(const std::vector<TPart>& parts, bool json, const std::string& junit) {
  std::vector<TExhaustivePart> runs;
  for (const TPart& part : parts) {
    try {
      runs.push_back({part.name, ExhaustiveRunFromJson(part.document)});
    } catch (const TWorkbenchError& error) {
      throw TUsageError(part.name + ": " + error.what());
    }
  }
  const TExhaustiveRun merged = MergeExhaustiveRuns(runs);
  WriteJUnit(junit, {ExhaustiveRunJUnit(merged)});
  if (json) PrintJson(ExhaustiveRunJson(merged));
  for (const TExhaustiveEntry& entry : merged.entries) {
    if (!json) std::cout << ReportLine(entry.label, merged.Verdict(entry)) << '\n';
    if (entry.error) ReportError(entry.label + ": " + *entry.error);
  }
  std::cout << std::flush;
  return ExhaustiveExitStatus(merged);
}

class TMergeCommand : public TCommand {
 public:
  explicit TMergeCommand(CLI::App& parent)
      : command_(*parent.add_subcommand(
            "merge",
            "Join the --json documents of the N shards of one run (validate --cases random\n"
            "--shard K/N, or validate --exhaustive --shard K/N, K from 1 to N) into the report of\n"
            "the whole run, as if it had run at once.")) {
    AddJsonFlag(command_, json_);
    AddJUnitOption(command_, junit_);
    ReadsFile(command_.add_option("PART", parts_, "The JSON documents of the shards, each once, in any order"))
        ->required();
  }

  CLI::App& Options() override { return command_; }
  bool RunsCandidates() const override { return false; }

  std::string OutputHelp() const override {
    return R"(Output of merge:
  What the whole run would have printed: for case runs the report lines with the cases
  checked and the first disagreement over all shards (the one of the lowest case number); for
  exhaustive runs the report line of each candidate (--json: the document with every mode's
  counts added up and the first disagreement of the lowest pattern). The first stop by a change
  of the x87 unit and every shard's errors are kept. Every shard 1 to N of one run must be given
  once; parts of different runs are refused, and so are parts of another program version, CPU
  model or loaded library (each part records them, the library with its SHA-256). A unit's
  fault names the machine of the part it was found on.)";
  }
  std::string ExamplesHelp() const override {
    return R"(Examples of merge:
  roundbench-cli validate --cases random --shard 1/2 --json > part1.json
  roundbench-cli validate --cases random --shard 2/2 --json > part2.json
  roundbench-cli merge part1.json part2.json)";
  }

  int Run(const TCandidateSet&) override {
    std::vector<TPart> parts;
    for (const std::string& name : parts_) parts.push_back(ReadPart(name));
    const bool exhaustive = IsExhaustive(parts[0]);
    for (const TPart& part : parts)
      if (IsExhaustive(part) != exhaustive)
        throw TUsageError(part.name + ": not a shard of the same kind of run as " + parts[0].name);
    if (!junit_.empty()) CheckWritable(junit_);
    return exhaustive ? MergeExhaustive(parts, json_, junit_) : MergeCases(parts, json_, junit_);
  }

 private:
  CLI::App& command_;
  bool json_ = false;
  std::string junit_;
  std::vector<std::string> parts_;
};

}  // namespace

std::unique_ptr<TCommand> MakeMergeCommand(CLI::App& parent) {
  auto command = std::make_unique<TMergeCommand>(parent);
  SetCommandFooter(command->Options(), command->OutputHelp(), command->ExamplesHelp(), false);
  return command;
}
