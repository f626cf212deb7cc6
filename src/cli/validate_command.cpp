// validate: each candidate's width verdict (geometric sweep, then integer sweep) under one or all
// twelve control words, reported as the window reports it; or the case runs and the exhaustive
// run of validate_options.h.
#include <CLI/CLI.hpp>

#include "cli/command.h"
#include "cli/loaded_routines.h"
#include "cli/progress_line.h"
#include "cli/validate_options.h"
#include "harness/sweeps/sweep_run.h"
#include "harness/sweeps/sweep_views.h"

namespace {

const std::string_view SweepOutputHelp = R"(Output of validate:
  One report line per candidate, as the workbench window appends it: the label, a tab, then
  "Passed" or "Failed". --matrix puts a column "precision/rounding" and a tab before it.
  --verbose adds an indented line per sweep: the values tested and, on a failure, the first
  disagreeing value (the shortest decimal text that reads back to it, its bit pattern at the
  candidate's width, whether it was the negation) with the reference's and the candidate's
  results; then a line for the edge cases, as --cases edges prints it. --sweeps-only runs the
  sweeps alone, the window's command exactly. --json prints one JSON document with the same
  content instead (the edge cases as "edges").
)";

const std::string_view ExhaustiveOutputHelp =
    R"(  --exhaustive prints, per candidate, the report line, one indented line per rounding mode (the
  values checked, all agreed or the number that disagreed with the first of them in pattern
  order: bit pattern, shortest decimal text, and the reference's and the candidate's results with
  their invalid flags; the time and the values checked per second) and a line for all four modes
  with the number of threads. Where the reference disagreed with the store model, one more
  indented line per rounding mode names the unit's fault with the first such pattern, its
  shortest decimal text, the reference's and the model's results and invalid flags, and the
  count; stderr then says no verdict of the run can be trusted (exit status 3) and no report
  line says "Passed": "not trusted: the x87 unit is at fault" instead. A loaded routine (--load)
  is checked in a child process of its own, the unit watched: per stretch of 256 patterns the
  reference runs alone on a freshly initialised unit, then the routine, whose calls are checked
  (the control word after each, the rest at the stretch's end, the stretch called again one by
  one where anything changed); the first call that changes the unit stops the check ("stopped
  at 0x... by a change of the x87 unit", the later modes "not run"), an error on stderr with
  exit status 2. --json prints one JSON document with the same content instead (stoppedAt,
  error).
)";

const std::string_view CaseOutputHelp =
    R"(  --cases and --cases-file print, per candidate and control word, the report line and one
  indented line: the set, the cases checked, all agreed or the number that disagreed with the
  first of them (its case number, or its line in a case file; the shortest decimal text and the
  bits of the value; the reference's or the file's and the candidate's results with their
  flags), then a line "then at case ..." for each next one up to --max-disagreements (20). When
  the reference, the x87 unit itself, disagrees with the exact model of the store, a further line
  says so with the first such value ("the x87 unit on this machine does not round as the
  architecture defines, at value ...") and the exit status is 3; no report line of such a run
  says "Passed", but "not trusted: the x87 unit is at fault". --json prints one JSON document
  with the same content instead; `merge` joins the documents of the shards of a run.
  A loaded routine's run (--load) goes to a child process of its own per control word and is
  checked after every call; a run it stops (a change of the x87 unit: the indented line names
  the case, or the line of a case file; a crash, an exit, the time limit: "no result") is an
  error on stderr, exit status 2.)";

const std::string_view Examples = R"(Examples of validate:
  roundbench-cli validate
  roundbench-cli validate --precision single --rounding up --verbose RoundDoubleIbis
  roundbench-cli validate --matrix --json
)";

const std::string_view CaseExamples = R"(  roundbench-cli validate --exhaustive RoundSingleTern2
  roundbench-cli validate --cases edges --matrix
  roundbench-cli validate --cases random --count 100000000 --seed 7 --shard 2/8 --json
  roundbench-cli validate --cases random --count 1000000000 --shard slurm --json
  roundbench-cli validate --cases edges --rounding up --write edges-up.txt
  roundbench-cli validate --cases-file edges-up.txt RoundDoubleIbis
  testfloat_gen -rmin -exact f64_to_i64 | roundbench-cli validate --cases-file - --rounding min
  roundbench-cli validate --cases random --rounding down --write down.txt \
      --write-format testfloat RoundDoubleIbis
  testfloat_ver -rmin -exact f64_to_i64 < down.txt)";

class TValidateCommand : public TCommand {
 public:
  explicit TValidateCommand(CLI::App& parent)
      : TCommand(parent,
                 {"validate", "check routines against the reference: sweeps, cases, case files",
                  "Validate candidates against the reference rounding as the window's validation commands\n"
                  "do: the geometric sweep, then the integer sweep of the candidate's width, under one\n"
                  "control word; then the edge cases of its width (--cases edges), which reach what the\n"
                  "sweeps do not (2^62 to 2^63, the largest values, NaNs): a line passes only when both\n"
                  "do. Default LABELs: the seven candidates in list order, as \"Validate All\".",
                  std::string(SweepOutputHelp) + std::string(ExhaustiveOutputHelp) + std::string(CaseOutputHelp),
                  std::string(Examples) + std::string(LoadExample) + "\n" + std::string(CaseExamples), true, true}) {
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
