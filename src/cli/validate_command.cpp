// validate: each candidate's width verdict (geometric sweep, then integer sweep) under one or all
// twelve control words, reported as the window reports it.
#include <CLI/CLI.hpp>

#include <iostream>

#include "cli/case_options.h"
#include "cli/command.h"
#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/exhaustive_command.h"
#include "cli/json_output.h"
#include "cli/junit_output.h"
#include "cli/loaded_routines.h"
#include "cli/number_option.h"
#include "cli/progress_line.h"
#include "harness/report/output_file.h"
#include "harness/sweeps/sweep_run.h"
#include "harness/sweeps/sweep_views.h"

namespace {

// The run's lines as each entry finishes (--json: its document at the end), the errors on stderr
// after each entry's lines, as the window shows an error after the command has appended it.
int PrintSweepRun(const TSweepRequest& request, bool verbose, bool json, const std::string& junit) {
  TProgressLine progress;
  const TSweepRun run = RunSweeps(request, progress.Report(), [&](const TSweepEntry& entry, const TSweepRun& sofar) {
    progress.Clear();
    if (!json) {
      for (const std::string& line : SweepEntryLines(entry, sofar, verbose)) std::cout << line << '\n';
      std::cout.flush();
    }
    if (entry.sweeps.error) ReportError(entry.label + ": " + *entry.sweeps.error);
    if (entry.edges && entry.edges->error) ReportError(entry.label + ": " + *entry.edges->error);
  });
  if (json) PrintJson(SweepRunJson(run));
  WriteJUnit(junit, {SweepRunJUnit(run)});
  if (run.UnitFaulty()) {
    ReportError(UnitFaultWarning());
    return ExitUnitFault;
  }
  if (run.Failed()) return ExitUnusable;
  return run.Passed() ? ExitPassed : ExitValidationFailed;
}

}  // namespace

namespace {

class TValidateCommand : public TCommand {
 public:
  explicit TValidateCommand(CLI::App& parent)
      : command_(*parent.add_subcommand(
            "validate",
            "Validate candidates against the reference rounding as the window's validation commands\n"
            "do: the geometric sweep, then the integer sweep of the candidate's width, under one\n"
            "control word; then the edge cases of its width (--cases edges), which reach what the\n"
            "sweeps do not (2^62 to 2^63, the largest values, NaNs): a line passes only when both\n"
            "do. Default LABELs: the seven candidates in list order, as \"Validate All\".")) {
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
    auto* sweepsOnly = command_.add_flag("--sweeps-only", sweepsOnly_,
                                         "Run the sweeps alone, without the edge cases: the window's\n"
                                         "validation command exactly");
    AddJsonFlag(command_, json_);
    AddJUnitOption(command_, junit_);
    RequireNumberIn(command_.add_option("-j,--threads", threads_,
                                        "Threads of the case and exhaustive runs (default: one per CPU\n"
                                        "the job was given: the process's affinity mask, limited by a\n"
                                        "cgroup CPU quota, cpu.max, where one is set)"),
                    1u, 4096u)
        ->type_name("N");
    auto* exhaustive =
        AddExhaustiveOptions(command_, exhaustive_, {matrix, verbose, sweepsOnly, control.precision, control.rounding});
    AddCaseOptions(command_, cases_, {matrix, verbose, exhaustive, sweepsOnly});
    rounding_ = control.rounding;
    command_.add_option("LABEL", labels_, "Candidate labels, e.g. RoundExtendedTern2");
  }

  CLI::App& Options() override { return command_; }
  bool RunsCandidates() const override { return true; }

  std::string OutputHelp() const override {
    return R"(Output of validate:
  One report line per candidate, as the workbench window appends it: the label, a tab, then
  "Passed" or "Failed". --matrix puts a column "precision/rounding" and a tab before it.
  --verbose adds an indented line per sweep: the values tested and, on a failure, the first
  disagreeing value (the shortest decimal text that reads back to it, its bit pattern at the
  candidate's width, whether it was the negation) with the reference's and the candidate's
  results; then a line for the edge cases, as --cases edges prints it. --sweeps-only runs the
  sweeps alone, the window's command exactly. --json prints one JSON document with the same
  content instead (the edge cases as "edges").
)" + std::string(ExhaustiveOutputHelp) +
           "\n" + std::string(CaseOutputHelp);
  }
  std::string ExamplesHelp() const override {
    return R"(Examples of validate:
  roundbench-cli validate
  roundbench-cli validate --precision single --rounding up --verbose RoundDoubleIbis
  roundbench-cli validate --matrix --json
)" + std::string(LoadExample) +
           "\n" + std::string(ExhaustiveExample) + "\n" + std::string(CaseExamples);
  }

  int Run(const TCandidateSet& candidates) override {
    cases_.threads = exhaustive_.threads = threads_;
    const std::vector<TControlChoice> controls = matrix_ ? AllControlChoices() : std::vector<TControlChoice>{control_};
    if (!junit_.empty()) CheckWritable(junit_);
    if (exhaustive_.exhaustive)
      return RunExhaustiveValidation(labels_, candidates, exhaustive_, cases_.shard, json_, junit_);
    if (cases_.Active())
      return RunCaseValidation(labels_, candidates, cases_, controls, matrix_, rounding_->count() > 0, json_, junit_);
    cases_.RefuseWithoutCases();
    const TSweepRequest request{ResolveLabels(labels_, candidates.All(), candidates.defaults), controls, matrix_,
                                sweepsOnly_, cases_.maxDisagreements};
    return PrintSweepRun(request, verbose_, json_, junit_);
  }

 private:
  CLI::App& command_;
  TControlChoice control_ = StartupControlChoice();
  bool matrix_ = false, verbose_ = false, json_ = false, sweepsOnly_ = false;
  unsigned threads_ = 0;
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
