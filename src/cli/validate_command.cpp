// validate: each candidate's width verdict (geometric sweep, then integer sweep) under one or all
// twelve control words, reported as the window reports it.
#include <CLI/CLI.hpp>

#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/case_options.h"
#include "cli/command.h"
#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/exhaustive_command.h"
#include "cli/json_output.h"
#include "cli/junit_output.h"
#include "cli/loaded_routines.h"
#include "cli/progress_line.h"
#include "core/errors.h"
#include "core/report_line.h"
#include "core/shortest_text.h"
#include "core/text_conversion.h"
#include "harness/cases/case_text.h"
#include "harness/report/output_file.h"
#include "harness/sweeps/candidate_validation.h"

namespace {

// The shortest decimal text that reads back to exactly this value at its width.
std::string DecimalText(TSweepWidth width, const TSweepValue& v) {
  switch (width) {
    case TSweepWidth::Extended: return ShortestText(v.value);
    case TSweepWidth::Double: return ShortestText(static_cast<double>(v.value));
    case TSweepWidth::Single: break;
  }
  return ShortestText(static_cast<float>(v.value));
}

// The value's bit pattern at its width: Extended sign and exponent, then significand.
std::string BitsText(TSweepWidth width, const TSweepValue& v) { return OperandBitsText(width, {v.bits, v.signExponent}); }

struct TValidation {
  const TControlChoice* control;
  const TRoutine* candidate;
  TCandidateValidation validation;
  std::string reportLine;

  bool Passed() const { return validation.Passed(); }
};

std::string SweepDetail(std::string_view name, TSweepWidth width, const std::optional<TSweepReport>& sweep) {
  std::string text = "  " + std::string(name) + " sweep: ";
  if (!sweep) return text + "not run (the geometric sweep failed)";
  text += std::to_string(sweep->valuesTested) + " values tested";
  if (sweep->unitChange)
    return text + "; stopped at value " + std::to_string(sweep->valuesTested) + " by a change of the x87 unit";
  if (!sweep->disagreement) return text + ", all agreed";
  const TDisagreement& d = *sweep->disagreement;
  return text + "; first disagreement at " + (d.negation ? "the negation of value " : "value ") +
         std::to_string(sweep->valuesTested) + ": " + DecimalText(width, d.argument) + " (bits " +
         BitsText(width, d.argument) + "), reference " + Int64ToText(d.reference) + ", candidate " +
         Int64ToText(d.candidate);
}

void PrintLines(const TValidateRequest& request, const TValidation& v) {
  if (request.matrix) std::cout << ControlColumn(*v.control) << '\t';
  std::cout << v.reportLine << '\n';
  if (request.verbose && v.validation.report) {
    const TSweepWidth width = v.candidate->Width();
    std::cout << SweepDetail("geometric", width, v.validation.report->geometric) << '\n'
              << SweepDetail("integer", width, v.validation.report->integers) << '\n';
  }
  std::cout.flush();
}

nlohmann::ordered_json SweepJson(TSweepWidth width, const std::optional<TSweepReport>& sweep) {
  if (!sweep) return nullptr;
  nlohmann::ordered_json json{{"valuesTested", sweep->valuesTested},
                              {"passed", sweep->Passed()},
                              {"disagreement", nullptr},
                              {"unitChanged", sweep->unitChange.has_value()}};
  if (const auto& d = sweep->disagreement) {
    json["disagreement"] = {{"value", DecimalText(width, d->argument)},
                            {"bits", BitsText(width, d->argument)},
                            {"negation", d->negation},
                            {"reference", d->reference},
                            {"candidate", d->candidate}};
  }
  return json;
}

nlohmann::ordered_json ValidationJson(const TValidation& v) {
  const TSweepWidth width = v.candidate->Width();
  return {{"label", v.candidate->label},
          {"width", RoundWidthName(width)},
          {"precision", v.control->precision},
          {"rounding", v.control->rounding},
          {"verdict", VerdictText(v.Passed())},
          {"reportLine", v.reportLine},
          {"geometric", v.validation.report ? SweepJson(width, v.validation.report->geometric) : nullptr},
          {"integers", v.validation.report ? SweepJson(width, v.validation.report->integers) : nullptr},
          {"error", v.validation.error ? nlohmann::ordered_json(*v.validation.error) : nullptr}};
}

// The validation as a JUnit test case: failed with the sweep's first disagreement, an error for
// a routine that changed the unit or gave no result.
TJUnitCase ValidationJUnit(const TValidation& v) {
  const TSweepWidth width = v.candidate->Width();
  TJUnitCase c{"roundbench.sweeps." + std::string(RoundWidthName(width)),
               v.candidate->label + " under " + ControlColumn(*v.control), 0, TJUnitCase::TOutcome::Passed, {}, {}};
  std::string detail;
  if (const auto& report = v.validation.report)
    detail = SweepDetail("geometric", width, report->geometric).substr(2) + "\n" +
             SweepDetail("integer", width, report->integers).substr(2);
  if (v.validation.error) {
    c.Outcome = TJUnitCase::TOutcome::Error;
    c.Message = *v.validation.error;
  } else if (!v.Passed()) {
    c.Outcome = TJUnitCase::TOutcome::Failed;
    const auto& r = *v.validation.report;
    c.Message = SweepDetail(r.geometric.Passed() ? "integer" : "geometric", width,
                            r.geometric.Passed() ? r.integers : std::optional(r.geometric)).substr(2);
  }
  c.Detail = detail;
  return c;
}

}  // namespace

int RunValidate(const TValidateRequest& request) {
  TProgressLine progress;
  nlohmann::ordered_json results = nlohmann::ordered_json::array();
  bool allPassed = true, faulted = false;
  TJUnitSuite suite{"validate", {}};
  const std::size_t total = request.controls.size() * request.candidates.size();
  std::size_t done = 0;
  for (const TControlChoice& control : request.controls) {
    ApplyControlChoice(control);
    for (const TRoutine& candidate : request.candidates) {
      progress.Show("validate " + std::to_string(++done) + "/" + std::to_string(total) + ": " +
                    candidate.label + " under " + ControlColumn(control));
      TValidation v{&control, &candidate, ValidateCandidate(candidate), {}};
      v.reportLine = ReportLine(candidate.label, VerdictText(v.Passed()));
      allPassed &= v.Passed();
      progress.Clear();
      if (request.json) results.push_back(ValidationJson(v));
      else PrintLines(request, v);
      suite.Cases.push_back(ValidationJUnit(v));
      // After the line, as the window shows the error after the command has appended it.
      if (v.validation.error) {
        ReportError(candidate.label + ": " + *v.validation.error);
        faulted = true;
      }
    }
  }
  progress.Clear();
  if (request.json)
    PrintJson({{"command", "validate"}, {"passed", allPassed && !faulted}, {"results", results}});
  WriteJUnit(request.junit, {suite});
  if (faulted) return ExitUnusable;
  return allPassed ? ExitPassed : ExitValidationFailed;
}

namespace {

class TValidateCommand : public TCommand {
 public:
  explicit TValidateCommand(CLI::App& parent)
      : command_(*parent.add_subcommand(
            "validate",
            "Validate candidates against the reference rounding as the window's validation commands\n"
            "do: the geometric sweep, then the integer sweep of the candidate's width, under one\n"
            "control word. Default LABELs: the seven candidates in list order, as \"Validate All\".")) {
    const TControlOptions control = AddControlOptions(command_, control_);
    auto* matrix =
        command_
            .add_flag("--matrix", matrix_, "Run under all twelve precision and rounding combinations,\none line each")
            ->excludes(control.precision)
            ->excludes(control.rounding);
    auto* verbose = command_.add_flag("-v,--verbose", verbose_,
                                      "Add the values tested by each sweep and, on a failure, the first\n"
                                      "disagreeing value (decimal and bit pattern, whether it was the\n"
                                      "negation) with the reference's and the candidate's results");
    AddJsonFlag(command_, json_);
    AddJUnitOption(command_, junit_);
    auto* exhaustive = AddExhaustiveOptions(command_, exhaustive_, {matrix, verbose, control.precision, control.rounding});
    AddCaseOptions(command_, cases_, {matrix, verbose, exhaustive});
    rounding_ = control.rounding;
    command_.add_option("LABEL", labels_, "Candidate labels, e.g. RoundExtendedTern2");
  }

  CLI::App& Options() override { return command_; }
  bool RunsCandidates() const override { return true; }

  std::string OutputHelp() const override {
    return R"(Output of validate:
  One report line per candidate, as the workbench window appends it: the label, a tab, then
  "Passed" or "Failed". --matrix puts a column "precision/rounding" and a tab before it.
  --verbose adds two indented lines, one per sweep: the values tested and, on a failure, the
  first disagreeing value (the shortest decimal text that reads back to it, its bit pattern at
  the candidate's width, whether it was the negation) with the reference's and the
  candidate's results. --json prints one JSON document with the same content instead.
)" + std::string(ExhaustiveOutputHelp) + "\n" + std::string(CaseOutputHelp);
  }
  std::string ExamplesHelp() const override {
    return R"(Examples of validate:
  roundbench-cli validate
  roundbench-cli validate --precision single --rounding up --verbose RoundDoubleIbis
  roundbench-cli validate --matrix --json
)" + std::string(LoadExample) + "\n" + std::string(ExhaustiveExample) + "\n" +
           std::string(CaseExamples);
  }

  int Run(const TCandidateSet& candidates) override {
    const std::vector<TControlChoice> controls = matrix_ ? AllControlChoices() : std::vector<TControlChoice>{control_};
    if (!junit_.empty()) {
      CheckWritable(junit_);
      CheckDistinctOutputs({{"--write", cases_.write}, {"--junit", junit_}});
    }
    if (exhaustive_.exhaustive)
      return RunExhaustiveValidation(labels_, candidates, exhaustive_, cases_.shard, json_, junit_);
    if (cases_.Active())
      return RunCaseValidation(labels_, candidates, cases_, controls, matrix_, rounding_->count() > 0, json_, junit_);
    cases_.RefuseWithoutCases();
    TValidateRequest request;
    request.candidates = ResolveLabels(labels_, candidates.All(), candidates.defaults);
    request.controls = controls;
    request.matrix = matrix_;
    request.verbose = verbose_;
    request.json = json_;
    request.junit = junit_;
    return RunValidate(request);
  }

 private:
  CLI::App& command_;
  TControlChoice control_ = StartupControlChoice();
  bool matrix_ = false, verbose_ = false, json_ = false;
  std::string junit_;
  TExhaustiveOptions exhaustive_;
  TCaseOptions cases_;
  CLI::Option* rounding_ = nullptr;
  std::vector<std::string> labels_;
};

}  // namespace

std::unique_ptr<TCommand> MakeValidateCommand(CLI::App& parent) {
  auto command = std::make_unique<TValidateCommand>(parent);
  SetCommandFooter(command->Options(), command->OutputHelp(), command->ExamplesHelp(), true);
  return command;
}
