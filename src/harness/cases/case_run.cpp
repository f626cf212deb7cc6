#include "harness/cases/case_run.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <cstdio>

#include "core/errors.h"
#include "core/report_line.h"
#include "core/text_conversion.h"
#include "core/verdict_text.h"
#include "harness/cases/case_text.h"
#include "harness/cases/case_writer.h"
#include "harness/cases/edge_cases.h"
#include "harness/isolation/checked_fault.h"
#include "harness/isolation/checked_run.h"
#include "harness/report/output_file.h"

namespace {

std::string SetName(const TCaseRunSettings& settings) {
  if (settings.cases == "file") return "cases of " + settings.file;
  return settings.cases;
}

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
    char fileError[512];  // trivially copyable, for the way back from a child process
  };
  const TIsolated<TOutcome> run = RunChecked<TOutcome>(candidate, [&](TCallCheck callCheck) {
    TCaseCheckOptions checked = options;
    checked.checkUnit = callCheck == TCallCheck::Checked;
    TOutcome outcome{};
    try {
      outcome.check = check(candidate.routine, checked);
    } catch (const TCaseFileError& error) {
      std::snprintf(outcome.fileError, sizeof outcome.fileError, "%s", error.what());
    }
    outcome.fault = TakeCheckedFault();
    return outcome;
  });
  if (!run.result) {
    entry.error = run.failure;
    return {};
  }
  if (run.result->fileError[0] != '\0') throw TWorkbenchError(run.result->fileError);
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

// ---- lines -----------------------------------------------------------------------------------

std::string OperandWithBits(TSweepWidth width, const TCaseOperand& operand) {
  return OperandText(width, operand) + " (bits " + OperandBitsText(width, operand) + ")";
}

std::string OutcomeText(const TStoreOutcome& outcome, bool flagsAll) {
  return Int64ToText(outcome.result) + " (" + OutcomeFlagsText(outcome, flagsAll) + ")";
}

// ---- JSON ------------------------------------------------------------------------------------

// The precision flag only where it was compared: otherwise the run did not keep it clear.
nlohmann::ordered_json OutcomeJson(const TStoreOutcome& o, bool flagsAll) {
  nlohmann::ordered_json json{{"result", o.result}, {"invalid", o.invalid}};
  if (flagsAll) json["inexact"] = o.inexact;
  return json;
}

// `position`: "case" for the case's number in a run, "line" for its line in a case file.
nlohmann::ordered_json DisagreementJson(TSweepWidth width, const std::optional<TCaseDisagreement>& d,
                                        const char* expectedName, const char* actualName, bool flagsAll,
                                        const char* position = "case") {
  if (!d) return nullptr;
  nlohmann::ordered_json json{{position, d->index}};
  json["value"] = OperandText(width, d->operand);
  json["bits"] = OperandBitsText(width, d->operand);
  json[expectedName] = OutcomeJson(d->expected, flagsAll);
  json[actualName] = OutcomeJson(d->actual, flagsAll);
  return json;
}

TStoreOutcome OutcomeFromJson(const nlohmann::json& j) {
  return {j.at("result").get<std::int64_t>(), j.at("invalid").get<bool>(), j.value("inexact", false)};
}

TCaseOperand OperandFromBits(const std::string& text, TSweepWidth width) {
  TCaseOperand operand;
  if (!ReadOperandBits(text, width, operand))
    throw TWorkbenchError("the bits '" + text + "' are not those of a " + std::string(RoundWidthName(width)));
  return operand;
}

std::optional<TCaseDisagreement> DisagreementFromJson(const nlohmann::json& j, TSweepWidth width,
                                                      const char* expectedName, const char* actualName) {
  if (j.is_null()) return std::nullopt;
  return TCaseDisagreement{j.at(j.contains("line") ? "line" : "case").get<std::uint64_t>(), OperandFromBits(j.at("bits").get<std::string>(), width),
                           OutcomeFromJson(j.at(expectedName)), OutcomeFromJson(j.at(actualName))};
}

TSweepWidth WidthFromName(const std::string& name) {
  if (const auto width = WidthNamed(name)) return *width;
  throw TWorkbenchError("unknown width '" + name + "'");
}

}  // namespace

std::vector<TSweepWidth> WidthsOf(const std::vector<TRoutine>& candidates) {
  std::vector<TSweepWidth> widths;
  for (const auto& candidate : candidates)
    if (std::ranges::find(widths, candidate.Width()) == widths.end()) widths.push_back(candidate.Width());
  return widths;
}

bool AnyIsolated(const std::vector<TRoutine>& candidates) {
  return std::ranges::any_of(candidates, [](const TRoutine& c) { return c.isolatedSeconds.has_value(); });
}

TCaseRunReport RunCases(const TCaseRunRequest& request, const TProgressReport& progress) {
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
                              request.settings.flagsAll, 0};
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
                        8 * std::max(1u, std::thread::hardware_concurrency()));
          sink = [&lines](std::uint64_t first, std::span<const TCaseOperand> cases, std::span<const TStoreOutcome> model) {
            lines->Put(first, cases, model);
          };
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

std::string CaseDetailLine(const TCaseRunReport& report, const TCaseRunEntry& e) {
  const bool flagsAll = report.settings.flagsAll;
  const TCaseCheckResult& r = e.result;
  std::string line = "  " + SetName(report.settings) + ": ";
  if (e.error && !r.unitChange && r.checked == 0) return line + "no result";
  line += std::to_string(r.checked) + " cases checked, ";
  const std::string position = report.settings.cases == "file" ? "line " : "case ";
  if (r.unitChange) {
    line += "stopped at " + position + std::to_string(r.unitChange->index) + ", " +
            OperandWithBits(e.width, r.unitChange->operand) + ", by a change of the x87 unit";
    if (!r.first) return line;
    line += "; before it ";
  }
  if (!r.first) return line + "all agreed";
  const std::string where = position + std::to_string(r.first->index);
  const std::string expected = report.settings.cases == "file" ? ", file " : ", reference ";
  return line + std::to_string(r.disagreements) + " disagreed; the first at " + where + ": " +
         OperandWithBits(e.width, r.first->operand) + expected + OutcomeText(r.first->expected, flagsAll) +
         ", candidate " + OutcomeText(r.first->actual, flagsAll);
}

std::string CaseUnitFaultLine(const TCaseRunEntry& e, bool flagsAll) {
  const TCaseDisagreement& d = *e.result.firstUnit;
  const std::string words = e.unitMachine ? "the x87 unit of " + *e.unitMachine + " does not round as the architecture defines"
                                           : std::string(UnitFaultWords);
  return "  " + words + ", at value " + OperandWithBits(e.width, d.operand) +
         " under " + ControlColumn(e.control) + ": the architecture gives " + OutcomeText(d.expected, flagsAll) +
         ", the unit gave " + OutcomeText(d.actual, flagsAll) + "; " + std::to_string(e.result.unitDisagreements) +
         " of " + std::to_string(e.result.checked) + " " + std::string(RoundWidthName(e.width)) +
         " cases. No verdict of this run can be trusted";
}

nlohmann::ordered_json CaseReportJson(const TCaseRunReport& report) {
  const TCaseRunSettings& s = report.settings;
  bool passed = true, unitFault = false;
  for (const auto& e : report.entries) {
    passed &= e.Passed();
    unitFault |= !e.result.UnitAgreed();
  }
  nlohmann::ordered_json results = nlohmann::ordered_json::array();
  for (const auto& e : report.entries) {
    const std::string_view verdict = RunVerdictText(e.Passed(), unitFault);
    const char* expected = s.cases == "file" ? "file" : "reference";
    const char* position = s.cases == "file" ? "line" : "case";
    const char* stoppedAt = s.cases == "file" ? "stoppedAtLine" : "stoppedAtCase";
    nlohmann::ordered_json unit = DisagreementJson(e.width, e.result.firstUnit, "model", "unit", s.flagsAll);
    if (e.result.firstUnit) unit["message"] = CaseUnitFaultLine(e, s.flagsAll).substr(2);
    if (e.result.firstUnit && e.unitMachine) unit["machine"] = *e.unitMachine;
    const auto& stop = e.result.unitChange;
    results.push_back({{"label", e.label},
                       {"width", RoundWidthName(e.width)},
                       {"precision", e.control.precision},
                       {"rounding", e.control.rounding},
                       {"verdict", verdict},
                       {"reportLine", ReportLine(e.label, verdict)},
                       {"checked", e.result.checked},
                       {"disagreements", e.result.disagreements},
                       {"firstDisagreement", DisagreementJson(e.width, e.result.first, expected, "candidate", s.flagsAll, position)},
                       {"unitDisagreements", e.result.unitDisagreements},
                       {"firstUnitDisagreement", unit},
                       {stoppedAt, stop ? nlohmann::ordered_json(stop->index) : nullptr},
                       {"stoppedAtBits", stop ? nlohmann::ordered_json(OperandBitsText(e.width, stop->operand)) : nullptr},
                       {"error", e.error ? nlohmann::ordered_json(*e.error) : nullptr},
                       {"seconds", e.result.seconds},
                       {"threads", e.result.threads}});
  }
  nlohmann::ordered_json shard = nullptr;
  if (s.shard) shard = {{"index", s.shard->index}, {"of", s.shard->of}};
  return {{"command", "validate"},
          {"cases", s.cases},
          {"count", s.count},
          {"seed", s.seed},
          {"shard", shard},
          {"file", s.cases == "file" ? nlohmann::ordered_json(s.file) : nullptr},
          {"flags", s.flagsAll ? "all" : "invalid"},
          {"matrix", report.matrix},
          {"passed", passed && !unitFault},
          {"unitFault", unitFault},
          {"unitFaultText", unitFault ? nlohmann::ordered_json(std::string(UnitFaultWords)) : nullptr},
          {"results", results},
          {"origin", RunOriginJson(report.origin)}};
}

TCaseRunReport CaseReportFromJson(const nlohmann::json& document) {
  try {
    TCaseRunReport report;
    TCaseRunSettings& s = report.settings;
    if (document.at("command") != "validate") throw TWorkbenchError("not the JSON of validate --cases");
    s.cases = document.at("cases").get<std::string>();
    s.count = document.at("count").get<std::uint64_t>();
    s.seed = document.at("seed").get<std::uint64_t>();
    if (!document.at("shard").is_null())
      s.shard = TShard{document["shard"].at("index").get<std::uint64_t>(), document["shard"].at("of").get<std::uint64_t>()};
    if (!document.at("file").is_null()) s.file = document["file"].get<std::string>();
    s.flagsAll = document.at("flags") == "all";
    report.matrix = document.at("matrix").get<bool>();
    const char* expected = s.cases == "file" ? "file" : "reference";
    for (const auto& r : document.at("results")) {
      TCaseRunEntry e;
      e.label = r.at("label").get<std::string>();
      e.width = WidthFromName(r.at("width").get<std::string>());
      e.control = {r.at("precision").get<std::string>(), r.at("rounding").get<std::string>()};
      e.result.checked = r.at("checked").get<std::uint64_t>();
      e.result.disagreements = r.at("disagreements").get<std::uint64_t>();
      e.result.first = DisagreementFromJson(r.at("firstDisagreement"), e.width, expected, "candidate");
      e.result.unitDisagreements = r.at("unitDisagreements").get<std::uint64_t>();
      e.result.firstUnit = DisagreementFromJson(r.at("firstUnitDisagreement"), e.width, "model", "unit");
      e.result.seconds = r.at("seconds").get<double>();
      e.result.threads = r.at("threads").get<unsigned>();
      if (r.contains("error") && !r["error"].is_null()) e.error = r["error"].get<std::string>();
      const char* stoppedAt = s.cases == "file" ? "stoppedAtLine" : "stoppedAtCase";
      if (!r.at(stoppedAt).is_null())
        e.result.unitChange = TCaseUnitChange{r[stoppedAt].get<std::uint64_t>(),
                                              OperandFromBits(r.at("stoppedAtBits").get<std::string>(), e.width), {}};
      if (e.result.firstUnit && r["firstUnitDisagreement"].contains("machine"))
        e.unitMachine = r["firstUnitDisagreement"]["machine"].get<std::string>();
      report.entries.push_back(std::move(e));
    }
    report.origin = RunOriginFromJson(document.at("origin"));
    return report;
  } catch (const nlohmann::json::exception& error) {
    throw TWorkbenchError(std::string("not the JSON of validate --cases: ") + error.what());
  }
}
