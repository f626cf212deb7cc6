// validate: each candidate's width verdict (geometric sweep, then integer sweep) under one or all
// twelve control words, reported as the window reports it; or the case runs and the exhaustive
// run of validate_options.h.
#include <CLI/CLI.hpp>

#include "cli/command.h"
#include "cli/help_texts.h"
#include "cli/loaded_routines.h"
#include "cli/progress_line.h"
#include "cli/validate_options.h"
#include "harness/sweeps/sweep_run.h"
#include "harness/sweeps/sweep_views.h"

namespace {

class TValidateCommand : public TCommand {
 public:
  explicit TValidateCommand(CLI::App& parent)
      : TCommand(parent, {"validate", "check routines against the reference: sweeps, cases, case files",
                          "Validate candidates against the reference rounding as the window's validation commands\n"
                          "do: the geometric sweep, then the integer sweep of the candidate's width, under one\n"
                          "control word; then the edge cases of its width (--cases edges), which reach what the\n"
                          "sweeps do not (2^62 to 2^63, the largest values, NaNs): a line passes only when both\n"
                          "do. Default LABELs: the seven candidates in list order, as \"Validate All\".",
                          std::string(ValidateOutputHelp) + "\n" + std::string(ValidateExhaustiveOutputHelp) + "\n" +
                              std::string(ValidateCasesOutputHelp),
                          std::string(ValidateExamplesHelp), true, true}) {
    AddValidateOptions(command_, options_);
  }

  int Run(const TRoutineSet& candidates) override {
    if (!options_.shard.empty() && !options_.exhaustive && options_.cases != "random")
      throw TWorkbenchError("--shard divides a random or an exhaustive run");
    if (options_.exhaustive) return RunExhaustiveValidation(options_, candidates);
    if (!options_.cases.empty() || !options_.casesFile.empty()) return RunCaseValidation(options_, candidates);
    if (!options_.flags.empty()) throw TWorkbenchError("--flags needs --cases or --cases-file");
    const TSweepRequest request{ResolveLabels(options_.labels, candidates.All(), candidates.defaults),
                                options_.Controls(), options_.matrix, options_.sweepsOnly, options_.maxDisagreements};
    // The lines as each entry finishes (--json: its document at the end), each entry's errors
    // after its lines, as the window shows an error after the command has appended it.
    TProgressLine progress;
    const TSweepRun run = RunSweeps(request, progress.Report(), [&](const TSweepEntry& entry, const TSweepRun& sofar) {
      progress.Clear();
      if (!options_.views.json) PrintLines(SweepEntryLines(entry, sofar, options_.verbose));
      if (entry.sweeps.error) ReportError(entry.label + ": " + *entry.sweeps.error);
      if (entry.edges && entry.edges->error) ReportError(entry.label + ": " + *entry.edges->error);
    });
    if (options_.views.json) PrintJson(SweepRunJson(run));
    WriteJUnit(options_.views, SweepRunJUnit(run));
    return VerdictExitStatus(run);
  }

 private:
  TValidateOptions options_;
};

}  // namespace

std::unique_ptr<TCommand> MakeValidateCommand(CLI::App& parent) { return std::make_unique<TValidateCommand>(parent); }
