// merge: the --json documents of the N shards of one run (validate --cases random --shard K/N, or
// validate --exhaustive --shard K/N) joined into the report of the whole run.
#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>

#include "cli/case_report.h"
#include "harness/cases/case_run.h"
#include "cli/command.h"
#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/json_output.h"
#include "core/report_line.h"
#include "harness/sweeps/validation.h"

namespace {

struct TPart {
  std::string name;
  nlohmann::json document;
};

TPart ReadPart(const std::string& name) {
  std::ifstream in(name);
  if (!in) throw TUsageError("cannot open " + name);
  try {
    return {name, nlohmann::json::parse(in)};
  } catch (const nlohmann::json::exception& error) {
    throw TUsageError(name + ": not JSON: " + error.what());
  }
}

// The shards must be 1 to N of one N, each once.
void CheckShards(const std::vector<TPart>& parts, const std::vector<std::optional<TShard>>& shards) {
  std::set<std::uint64_t> seen;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!shards[i]) throw TUsageError(parts[i].name + ": not the JSON of a run with --shard");
    if (shards[i]->of != shards[0]->of)
      throw TUsageError(parts[i].name + ": a shard of " + std::to_string(shards[i]->of) + " parts, " + parts[0].name +
                        " one of " + std::to_string(shards[0]->of));
    if (!seen.insert(shards[i]->index).second)
      throw TUsageError(parts[i].name + ": shard " + std::to_string(shards[i]->index) + " is given twice");
  }
  if (seen.size() != shards[0]->of)
    throw TUsageError("shards missing: " + std::to_string(seen.size()) + " of " + std::to_string(shards[0]->of) +
                      " parts given");
}

void KeepLowest(std::optional<TCaseDisagreement>& into, const std::optional<TCaseDisagreement>& other) {
  if (other && (!into || other->index < into->index)) into = other;
}

int MergeCaseRuns(const std::vector<TPart>& parts, bool json) {
  std::vector<TCaseRunReport> reports;
  std::vector<std::optional<TShard>> shards;
  for (const TPart& part : parts) {
    try {
      reports.push_back(CaseReportFromJson(part.document));
    } catch (const TWorkbenchError& error) {
      throw TUsageError(part.name + ": " + error.what());
    }
    shards.push_back(reports.back().settings.shard);
  }
  CheckShards(parts, shards);
  TCaseRunReport merged = reports.front();
  merged.settings.shard.reset();
  for (std::size_t p = 1; p < reports.size(); ++p) {
    const TCaseRunReport& report = reports[p];
    TCaseRunSettings settings = report.settings;
    settings.shard.reset();
    const bool sameRun = settings.cases == merged.settings.cases && settings.count == merged.settings.count &&
                         settings.seed == merged.settings.seed && settings.flagsAll == merged.settings.flagsAll &&
                         report.entries.size() == merged.entries.size();
    if (!sameRun) throw TUsageError(parts[p].name + ": a shard of another run than " + parts[0].name);
    for (std::size_t i = 0; i < report.entries.size(); ++i) {
      TCaseRunEntry& into = merged.entries[i];
      const TCaseRunEntry& e = report.entries[i];
      if (e.label != into.label || e.width != into.width || e.control.precision != into.control.precision ||
          e.control.rounding != into.control.rounding)
        throw TUsageError(parts[p].name + ": its runs differ from those of " + parts[0].name);
      into.result.checked += e.result.checked;
      into.result.disagreements += e.result.disagreements;
      into.result.unitDisagreements += e.result.unitDisagreements;
      KeepLowest(into.result.first, e.result.first);
      KeepLowest(into.result.firstUnit, e.result.firstUnit);
      into.result.seconds += e.result.seconds;
      into.result.threads += e.result.threads;
      if (!into.error) into.error = e.error;
    }
  }
  return PrintCaseReport(merged, json);
}

// Exhaustive documents are merged field by field: counts and times add up, the rates follow from
// them, and of each mode's first disagreements the one of the lowest pattern stays.
bool IsCount(const std::string& key) {
  return key == "checked" || key == "disagreements" || key == "unitFaults" || key == "seconds";
}

void MergeModes(nlohmann::json& into, const nlohmann::json& other) {
  for (auto& [key, value] : other.items()) {
    if (IsCount(key)) {
      into[key] = into[key].is_number_float() || value.is_number_float()
                      ? nlohmann::json(into[key].get<double>() + value.get<double>())
                      : nlohmann::json(into[key].get<std::uint64_t>() + value.get<std::uint64_t>());
    } else if (key.starts_with("first") && !value.is_null()) {
      if (into[key].is_null() || value.at("bits").get<std::string>() < into[key].at("bits").get<std::string>())
        into[key] = value;
    }
  }
  // A first unit fault's message counts the faults of its own shard only.
  if (into.contains("firstUnitFault") && into["firstUnitFault"].is_object()) into["firstUnitFault"].erase("message");
  if (into.contains("valuesPerSecond") && into["seconds"].get<double>() > 0)
    into["valuesPerSecond"] = into["checked"].get<double>() / into["seconds"].get<double>();
}

bool Disagreed(const nlohmann::json& modes, const std::string& key) {
  for (const auto& mode : modes)
    if (mode.contains(key) && mode[key].get<std::uint64_t>() > 0) return true;
  return false;
}

int MergeExhaustiveRuns(std::vector<TPart>& parts, bool json) {
  std::vector<std::optional<TShard>> shards;
  for (const TPart& part : parts) {
    const auto& shard = part.document.at("shard");
    shards.push_back(shard.is_null() ? std::nullopt
                                     : std::optional<TShard>(TShard{shard.at("index").get<std::uint64_t>(),
                                                                    shard.at("of").get<std::uint64_t>()}));
  }
  CheckShards(parts, shards);
  nlohmann::json merged = parts[0].document;
  merged["shard"] = nullptr;
  for (std::size_t p = 1; p < parts.size(); ++p) {
    const nlohmann::json& document = parts[p].document;
    if (document.at("stride") != merged["stride"] || document.at("results").size() != merged["results"].size())
      throw TUsageError(parts[p].name + ": a shard of another run than " + parts[0].name);
    merged["threads"] = merged["threads"].get<unsigned>() + document.at("threads").get<unsigned>();
    for (std::size_t i = 0; i < document["results"].size(); ++i) {
      nlohmann::json& into = merged["results"][i];
      const nlohmann::json& result = document["results"][i];
      if (result.at("label") != into["label"] || result.at("modes").size() != into["modes"].size())
        throw TUsageError(parts[p].name + ": its runs differ from those of " + parts[0].name);
      for (std::size_t m = 0; m < into["modes"].size(); ++m) MergeModes(into["modes"][m], result["modes"][m]);
      into["checked"] = into["checked"].get<std::uint64_t>() + result.at("checked").get<std::uint64_t>();
      into["seconds"] = into["seconds"].get<double>() + result.at("seconds").get<double>();
      if (into["seconds"].get<double>() > 0)
        into["valuesPerSecond"] = into["checked"].get<double>() / into["seconds"].get<double>();
    }
  }
  bool passed = true, unitFault = false;
  for (auto& result : merged["results"]) {
    const bool agreed = !Disagreed(result["modes"], "disagreements");
    const bool faulty = Disagreed(result["modes"], "unitFaults");
    if (result.contains("unitFault")) result["unitFault"] = faulty;
    unitFault |= faulty;
    passed &= agreed;
    result["verdict"] = VerdictText(agreed);
    result["reportLine"] = ReportLine(result["label"].get<std::string>(), VerdictText(agreed));
  }
  merged["passed"] = passed;
  if (merged.contains("unitFault")) merged["unitFault"] = unitFault;
  if (json) {
    PrintJson(nlohmann::ordered_json::parse(merged.dump()));
  } else {
    for (const auto& result : merged["results"]) std::cout << result["reportLine"].get<std::string>() << '\n';
  }
  if (unitFault) return ExitUnitFault;
  return passed ? ExitPassed : ExitValidationFailed;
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
    command_.add_option("PART", parts_, "The JSON documents of the shards, each once, in any order")->required();
  }

  CLI::App& Options() override { return command_; }
  bool RunsCandidates() const override { return false; }

  std::string OutputHelp() const override {
    return R"(Output of merge:
  What the whole run would have printed: for case runs the report lines with the cases
  checked and the first disagreement over all shards (the one of the lowest case number); for
  exhaustive runs the report line of each candidate (--json: the document with every mode's
  counts added up and the first disagreement of the lowest pattern). Every shard 1 to N of one
  run must be given once; parts of different runs are refused.)";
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
    const bool exhaustive = parts[0].document.value("exhaustive", false);
    for (const TPart& part : parts)
      if (!part.document.is_object() || part.document.value("exhaustive", false) != exhaustive)
        throw TUsageError(part.name + ": not a shard of the same kind of run as " + parts[0].name);
    try {
      return exhaustive ? MergeExhaustiveRuns(parts, json_) : MergeCaseRuns(parts, json_);
    } catch (const nlohmann::json::exception& error) {
      throw TUsageError(std::string("not the JSON of a sharded run: ") + error.what());
    }
  }

 private:
  CLI::App& command_;
  bool json_ = false;
  std::vector<std::string> parts_;
};

}  // namespace

std::unique_ptr<TCommand> MakeMergeCommand(CLI::App& parent) {
  auto command = std::make_unique<TMergeCommand>(parent);
  SetCommandFooter(command->Options(), command->OutputHelp(), command->ExamplesHelp(), false);
  return command;
}
