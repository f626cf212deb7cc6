#include "harness/cases/case_run.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <tuple>

#include "core/errors.h"
#include "core/verdict_text.h"
#include "harness/cases/case_writer.h"
#include "harness/cases/edge_cases.h"
#include "harness/cases/testfloat_names.h"
#include "harness/isolation/checked_fault.h"
#include "harness/isolation/checked_run.h"
#include "harness/report/output_file.h"

namespace {

// ---- the run ---------------------------------------------------------------------------------

// The cases of `width` an edges or random run checks.
TCaseSource SourceFor(const TCaseRunRequest& request, TSweepWidth width) {
  const TCaseRunSettings& s = request.settings;
  if (s.cases == "edges") return ListedCases(EdgeCases(width));
  const TShard shard = s.shard.value_or(TShard{});
  const std::uint64_t begin = ShardBegin(shard, s.count);
  return RandomCases(width, s.seed, begin, ShardEnd(shard, s.count) - begin);
}

// The --write output opened, with its head (none in testfloat_gen's form), and room made for
// the lines to come: they all have their width's length.
std::unique_ptr<TOutputFile> OpenCaseOutput(const TCaseRunRequest& request) {
  auto out = std::make_unique<TOutputFile>(*request.write);
  const std::vector<TSweepWidth> widths = WidthsOf(request.candidates);
  std::uint64_t bytes = 0;
  for (TSweepWidth width : widths) bytes += SourceFor(request, width).count * CaseLineLength(width);
  out->Reserve(bytes);
  if (!request.writeTestFloat)
    WriteCaseHead(out->Stream(), request.controls.front().rounding,
                  widths.size() == 1 ? std::optional(widths.front()) : std::nullopt);
  return out;
}

// --write: the cases of every selected width with the model's outcomes under the one rounding,
// written as they are made.
void WriteCases(const TCaseRunRequest& request) {
  const unsigned code = RoundingCode(request.controls.front().rounding);
  const std::unique_ptr<TOutputFile> out = OpenCaseOutput(request);
  for (TSweepWidth width : WidthsOf(request.candidates))
    WriteCaseLines(out->Stream(), width, SourceFor(request, width), code);
  out->Commit();
}

// A candidate's run under one control word: in process for a built-in candidate, checked and in
// a child process of its own for a routine from outside the program. `check(routine, options)`
// returns the result and, for a case file, its counts of cases by width. What is wrong with the
// case file comes back apart from the routine's own failures and is thrown here, as the file's
// error, not the routine's.
template <typename Check>
TCaseCounts CheckEntry(const TRoutine& candidate, const TCaseCheckOptions& options, Check check, TCaseRunEntry& entry) {
  struct TOutcome {
    TCaseFileCheck check;
    TCheckedFault fault;
    std::optional<std::string> fileError;
    auto Fields() { return std::tie(check, fault, fileError); }
  };
  const TIsolated<TOutcome> run = RunChecked<TOutcome>(candidate, [&](TCallCheck callCheck) {
    TCaseCheckOptions checked = options;
    checked.checkUnit = callCheck == TCallCheck::Checked;
    TOutcome outcome{};
    try {
      outcome.check = check(candidate.routine, checked);
    } catch (const TCaseFileError& error) {
      outcome.fileError = error.what();
    }
    outcome.fault = TakeCheckedFault();
    return outcome;
  });
  if (!run.result) {
    entry.error = run.failure;
    return {};
  }
  if (run.result->fileError) throw TWorkbenchError(*run.result->fileError);
  entry.result = run.result->check.result;
  const auto& change = entry.result.unitChange;
  entry.error = CheckedError(change ? std::optional(change->watch) : std::nullopt, run.result->fault);
  return run.result->check.counts;
}

// The candidate's width is not among the file's: nothing to check, which must not pass.
void RefuseMissingWidth(const TCaseRunRequest& request, const TRoutine& candidate, const TCaseCounts& counts) {
  std::string held;
  for (TSweepWidth width : AllWidths)
    if (const std::uint64_t count = counts[static_cast<std::size_t>(width)]; count != 0)
      held += (held.empty() ? "" : ", ") + std::to_string(count) + " " + std::string(RoundWidthName(width));
  throw TWorkbenchError(request.settings.file + " holds no " + std::string(RoundWidthName(candidate.Width())) +
                        " cases for " + candidate.label + " (it holds " + (held.empty() ? "none" : held + " cases") +
                        "): name candidates of the file's widths, or none to check those of its widths");
}

}  // namespace

bool TCaseRunReport::UnitFaulty() const {
  return std::ranges::any_of(entries, [](const TCaseRunEntry& e) { return !e.result.UnitAgreed(); });
}

bool TCaseRunReport::Failed() const {
  return std::ranges::any_of(entries, [](const TCaseRunEntry& e) { return e.error.has_value(); });
}

bool TCaseRunReport::Passed() const {
  return !UnitFaulty() && std::ranges::all_of(entries, [](const TCaseRunEntry& e) { return e.Passed(); });
}

std::string_view TCaseRunReport::Verdict(const TCaseRunEntry& entry) const {
  return RunVerdictText(entry.Passed(), UnitFaulty());
}

std::vector<TSweepWidth> WidthsOf(const std::vector<TRoutine>& candidates) {
  std::vector<TSweepWidth> widths;
  for (const auto& candidate : candidates)
    if (std::ranges::find(widths, candidate.Width()) == widths.end()) widths.push_back(candidate.Width());
  return widths;
}

bool AnyIsolated(const std::vector<TRoutine>& candidates) {
  return std::ranges::any_of(candidates, [](const TRoutine& c) { return c.isolatedSeconds.has_value(); });
}

namespace {

// The file's rounding for every control word: its head's, which `given` must agree with, or
// `given`'s for a file that names none.
void TakeCaseFileRounding(const TCaseFileInput& input, const std::optional<std::string>& given,
                          std::vector<TControlChoice>& controls) {
  const std::optional<std::string>& rounding = input.Head().rounding;
  if (!rounding && !given) throw TCaseFileWithoutRounding(input.Name());
  if (rounding && given && *given != *rounding)
    throw TWorkbenchError(input.Name() + " holds results for rounding " + *rounding + ", not " + *given);
  for (TControlChoice& control : controls) control.rounding = rounding ? *rounding : *given;
}

void SelectCaseFileCandidates(TCaseFileInput& input, TCaseRunRequest& request, bool candidatesNamed) {
  const TCaseFileHead& head = input.Head();
  if (candidatesNamed) {
    if (head.width)
      for (const TRoutine& c : request.candidates)
        if (c.Width() != *head.width)
          throw TWorkbenchError(input.Name() + " holds " + std::string(TestFloatFunctionName(*head.width)) +
                                " cases (its '# function' line): " + c.label + " is a " +
                                std::string(RoundWidthName(c.Width())) + " candidate");
    return;
  }
  TCaseCounts counts{};
  if (head.width)
    counts[static_cast<std::size_t>(*head.width)] = 1;
  else
    counts = SurveyCaseFile(input);
  std::erase_if(request.candidates,
                [&](const TRoutine& c) { return counts[static_cast<std::size_t>(c.Width())] == 0; });
  if (request.candidates.empty())
    throw TWorkbenchError(input.Name() + " holds no cases of the widths of the candidates to check");
}

}  // namespace

std::unique_ptr<TCaseFileInput> OpenCaseFileFor(const std::string& path, TCaseRunRequest& request, bool candidatesNamed,
                                                const std::optional<std::string>& rounding) {
  // Read more than once: a pass per candidate and control word, each of a loaded routine in a
  // child process, and one to learn the file's widths when no candidate is named.
  const bool severalPasses =
      !candidatesNamed || AnyIsolated(request.candidates) || request.candidates.size() * request.controls.size() > 1;
  auto input = std::make_unique<TCaseFileInput>(path, severalPasses);
  request.settings.file = input->Name();
  request.caseFile = input.get();
  TakeCaseFileRounding(*input, rounding, request.controls);
  SelectCaseFileCandidates(*input, request, candidatesNamed);
  return input;
}

namespace {

TCaseRunReport RunWritingCases(const TCaseRunRequest& request, const TProgressReport& progress);

}  // namespace

TCaseRunReport RunCases(const TCaseRunRequest& request, const TProgressReport& progress) {
  try {
    return RunWritingCases(request, progress);
  } catch (const TCaseWriteError& error) {
    // One line: the file and the reason.
    throw TWorkbenchError("cannot write " + (*request.write == "-" ? std::string("standard output") : *request.write) +
                          ": " + error.what());
  }
}

namespace {

TCaseRunReport RunWritingCases(const TCaseRunRequest& request, const TProgressReport& progress) {
  // A shard with no case would pass having checked nothing.
  if (request.settings.cases == "random" && request.settings.shard)
    RequireItemsInShard(*request.settings.shard, request.settings.count, "cases");
  // The file is written as the first candidate of each width is checked, from the model's
  // outcomes the check computes anyway; first and on its own when a loaded routine's check runs
  // in a child process, or under several control words.
  const bool alongside = request.write && !AnyIsolated(request.candidates) && request.controls.size() == 1;
  std::unique_ptr<TOutputFile> out;
  std::vector<TSweepWidth> written;
  if (request.write && !alongside) WriteCases(request);
  if (alongside) out = OpenCaseOutput(request);
  TCaseRunReport report{request.settings, request.matrix, {}, ReadRunOrigin(request.candidates)};
  const std::size_t total = request.controls.size() * request.candidates.size();
  for (const TControlChoice& control : request.controls) {
    TCaseCheckOptions options{PrecisionCode(control.precision), RoundingCode(control.rounding),
                              request.settings.flagsAll, request.threads};
    options.listed = request.settings.maxDisagreements;
    for (const TRoutine& candidate : request.candidates) {
      if (progress)
        progress("validate " + std::to_string(report.entries.size() + 1) + "/" + std::to_string(total) + ": " +
                 candidate.label + " under " + ControlColumn(control));
      TCaseRunEntry entry{candidate.label, candidate.Width(), control, {}, {}, {}};
      if (request.caseFile) {
        const TCaseCounts counts = CheckEntry(
            candidate, options,
            [&](const TCaseRoutine& routine, const TCaseCheckOptions& o) {
              return CheckCaseFile(routine, *request.caseFile, o);
            },
            entry);
        if (!entry.error && entry.result.checked == 0 && !entry.result.unitChange)
          RefuseMissingWidth(request, candidate, counts);
      } else {
        const TCaseSource source = SourceFor(request, candidate.Width());
        std::optional<TCaseLineStream> lines;
        TCaseModelSink sink;
        if (out && std::ranges::find(written, candidate.Width()) == written.end()) {
          lines.emplace(out->Stream(), candidate.Width(), source.count, CaseBlockCases,
                        8 * CaseThreads(request.threads));
          sink = [&lines](std::uint64_t first, std::span<const TCaseOperand> cases,
                          std::span<const TStoreOutcome> model) { lines->Put(first, cases, model); };
          written.push_back(candidate.Width());
        }
        CheckEntry(
            candidate, options,
            [&](const TCaseRoutine& routine, const TCaseCheckOptions& o) {
              return TCaseFileCheck{CheckCases(routine, source, o, lines ? &sink : nullptr), {}};
            },
            entry);
        if (lines) lines->Finish();
      }
      report.entries.push_back(std::move(entry));
    }
  }
  if (out) out->Commit();
  return report;
}

}  // namespace
