// validate's case and exhaustive runs: the options read into the part's request, the run, its
// views.
#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

#include "cli/progress_line.h"
#include "cli/shard_option.h"
#include "cli/validate_options.h"
#include "harness/cases/case_junit.h"
#include "harness/cases/case_run.h"
#include "harness/cases/case_views.h"
#include "harness/exhaustive/exhaustive_junit.h"
#include "harness/exhaustive/exhaustive_run.h"
#include "harness/exhaustive/exhaustive_views.h"

// Builds the whole request before RunCases starts, so a bad shard, label or combination of options
// ends the command before a case is checked. The settings come first because later steps depend on
// them: s.cases decides whether a file is opened.
int RunCaseValidation(const TValidateOptions& options, const TRoutineSet& candidates) {
  TCaseRunRequest request;
  TCaseRunSettings& s = request.settings;
  // "file" is a third kind beside edges and random, which --cases itself does not accept; a path
  // in casesFile selects it.
  s.cases = options.casesFile.empty() ? options.cases : "file";
  s.flagsAll = options.flags == "all";
  s.maxDisagreements = options.maxDisagreements;
  if (!options.shard.empty()) s.shard = ParseShardOption(options.shard);
  if (s.cases == "random") {
    // Copied for random cases alone, as the options hold 1000000 and 1 even when neither was
    // given.
    s.count = options.count;
    s.seed = options.seed;
  } else if (options.countOption->count() > 0 || options.seedOption->count() > 0) {
    // Both options need --cases, so the kind named at the end of the message is edges.
    throw TWorkbenchError(std::string(options.countOption->count() > 0 ? "--count" : "--seed") +
                          " chooses random cases: it takes --cases random, not --cases " + options.cases);
  }
  // Asked of the options, because request.candidates is filled from the defaults when no label was
  // given and can't show the difference afterwards. For a case file, the default candidates follow
  // the widths the file holds.
  const bool named = !options.labels.empty();
  request.candidates = ResolveLabels(options.labels, candidates.All(), candidates.defaults);
  request.threads = options.threads;
  if (request.candidates.empty()) throw TWorkbenchError("no candidate to check");
  request.controls = options.Controls();
  request.matrix = options.matrix;
  if (!options.write.empty()) {
    request.write = options.write;
    request.writeTestFloat = options.writeFormat == "testfloat";
    // RoundSingleTern2 with RoundSingleIbis is one width and passes; adding RoundDoubleIbis makes
    // two and is refused.
    if (request.writeTestFloat && WidthsOf(request.candidates).size() != 1)
      throw TWorkbenchError(
          "--write-format testfloat writes the cases of one width, as a file of testfloat_gen holds "
          "one function: name candidates of one width");
  }
  // Declared outside the branch so that the opened file lives until the run below is over; null
  // for edge and random cases.
  std::unique_ptr<TCaseFileInput> input;
  if (s.cases == "file") {
    // Passes a rounding on just when it was given; otherwise the default would be held against a
    // file made under another one.
    const std::optional<std::string> rounding =
        options.rounding->count() > 0 ? std::optional(options.control.rounding) : std::nullopt;
    try {
      input = OpenCaseFileFor(options.casesFile, request, named, rounding);
    } catch (const TCaseFileWithoutRounding& error) {
      // Adds the option that supplies what the file lacks; other errors from opening it pass
      // through unchanged.
      throw TWorkbenchError(std::string(error.what()) +
                            " (as a file of testfloat_gen): name its rounding with --rounding nearest|down|up|truncate "
                            "(TestFloat's near_even, min, max, minMag)");
    }
  }
  TProgressLine progress;
  const TCaseRunReport report = WithShardOption(options.shard, [&] { return RunCases(request, progress.Report()); });
  progress.Clear();
  // With the case lines on standard output, the report goes to standard error.
  return PrintVerdictRun(report, options.views, CaseReportLines, CaseReportJson, CaseRunJUnit,
                         options.write == "-" ? std::cerr : std::cout);
}

int RunExhaustiveValidation(const TValidateOptions& options, const TRoutineSet& candidates) {
  // The default candidates narrowed to Single, for a run without labels. Named labels are looked
  // up among all candidates, which is why the widths are checked again below.
  std::vector<TRoutine> singles;
  for (const auto& candidate : candidates.defaults)
    if (candidate.Width() == TSweepWidth::Single) singles.push_back(candidate);
  TExhaustiveRequest request;
  request.candidates = ResolveLabels(options.labels, candidates.All(), singles);
  for (const auto& candidate : request.candidates)
    if (candidate.Width() != TSweepWidth::Single)
      throw TWorkbenchError("--exhaustive checks Single candidates; " + candidate.label + " is " +
                            std::string(RoundWidthName(candidate.Width())));
  if (request.candidates.empty()) throw TWorkbenchError("--exhaustive: no Single candidate to check");
  request.stride = options.stride;
  request.threads = options.threads;
  if (!options.shard.empty()) request.shard = ParseShardOption(options.shard);
  // The lines wait for the whole run: a fault of the unit that any candidate's check finds makes
  // every verdict of the run untrusted.
  TProgressLine progress;
  const TExhaustiveRun run = WithShardOption(options.shard, [&] {
    return RunExhaustive(request, progress.Report(), [&](const TExhaustiveEntry&) { progress.Clear(); });
  });
  return PrintVerdictRun(run, options.views, ExhaustiveRunLines, ExhaustiveRunJson, ExhaustiveRunJUnit);
}
