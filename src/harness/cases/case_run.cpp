#include "harness/cases/case_run.h"

#include <charconv>
#include <fstream>

#include "harness/cases/case_text.h"
#include "core/errors.h"
#include "core/report_line.h"
#include "core/text_conversion.h"
#include "core/verdict_text.h"
#include "harness/cases/edge_cases.h"
#include "harness/isolation/checked_fault.h"
#include "harness/isolation/isolated_run.h"

namespace {

std::string SetName(const TCaseRunSettings& settings) {
  if (settings.cases == "file") return "cases of " + settings.file;
  return settings.cases;
}

// ---- the run ---------------------------------------------------------------------------------

// The cases of `width` the request checks.
TCaseSource SourceFor(const TCaseRunRequest& request, TSweepWidth width, std::vector<std::uint64_t>* lines) {
  const TCaseRunSettings& s = request.settings;
  if (s.cases == "edges") return ListedCases(EdgeCases(width));
  if (s.cases == "random") {
    const TShard shard = s.shard.value_or(TShard{});
    const std::uint64_t begin = ShardBegin(shard, s.count);
    return RandomCases(width, s.seed, begin, ShardEnd(shard, s.count) - begin);
  }
  std::vector<TCaseOperand> operands;
  std::vector<TStoreOutcome> expected;
  for (const TFileCase& c : request.caseFile.cases) {
    if (c.width != width) continue;
    operands.push_back(c.operand);
    expected.push_back(c.outcome);
    if (lines) lines->push_back(c.line);
  }
  if (operands.empty())
    throw TWorkbenchError(s.file + " holds no " + std::string(RoundWidthName(width)) + " cases");
  TCaseSource source = ListedCases(std::move(operands));
  source.expected = std::move(expected);
  return source;
}

std::vector<TSweepWidth> WidthsOf(const std::vector<TRoutine>& candidates) {
  std::vector<TSweepWidth> widths;
  for (const auto& candidate : candidates)
    if (std::ranges::find(widths, candidate.Width()) == widths.end()) widths.push_back(candidate.Width());
  return widths;
}

// --write: the cases of every selected width with the model's outcomes under the one rounding,
// written block by block as they are made.
void WriteCases(const TCaseRunRequest& request, const std::string& path) {
  const std::string& rounding = request.controls.front().rounding;
  const unsigned code = RoundingCode(rounding);
  std::ofstream out(path);
  WriteCaseFileHeader(out, rounding);
  for (TSweepWidth width : WidthsOf(request.candidates)) {
    const TCaseSource source = SourceFor(request, width, nullptr);
    std::vector<TCaseOperand> block(4096);
    for (std::uint64_t first = 0; first < source.count && out; first += block.size()) {
      const std::span<TCaseOperand> cases(block.data(), std::min<std::uint64_t>(block.size(), source.count - first));
      source.fill(first, cases);
      for (const TCaseOperand& operand : cases) WriteCaseLine(out, {width, operand, ModelStore(width, operand, code), 0});
    }
  }
  if (!out.flush()) throw TWorkbenchError("cannot write the case file " + path);
}

// A candidate's run under one control word: in process for a built-in candidate, in a child
// process of its own for a routine from outside the program.
void CheckEntry(const TRoutine& candidate, const TCaseSource& source, const TCaseCheckOptions& options,
                TCaseRunEntry& entry) {
  struct TOutcome {
    TCaseCheckResult result;
    TCheckedFault fault;
  };
  TCaseCheckOptions checked = options;
  checked.checkUnit = candidate.isolatedSeconds.has_value();
  const auto check = [&] {
    const TCaseCheckResult result = CheckCases(candidate.routine, source, checked);
    return TOutcome{result, TakeCheckedFault()};
  };
  std::optional<TOutcome> outcome;
  if (candidate.isolatedSeconds) {
    const TIsolated<TOutcome> run = RunIsolated<TOutcome>(check, *candidate.isolatedSeconds);
    if (!run.result) {
      entry.error = run.failure;
      return;
    }
    outcome = run.result;
  } else {
    outcome = check();
  }
  entry.result = outcome->result;
  const auto& change = entry.result.unitChange;
  entry.error = CheckedError(change ? std::optional(change->watch) : std::nullopt, outcome->fault);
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

nlohmann::ordered_json DisagreementJson(TSweepWidth width, const std::optional<TCaseDisagreement>& d,
                                        const char* expectedName, const char* actualName, bool flagsAll,
                                        std::optional<std::uint64_t> line = std::nullopt) {
  if (!d) return nullptr;
  nlohmann::ordered_json json{{"case", d->index}};
  if (line) json["line"] = *line;
  json["value"] = OperandText(width, d->operand);
  json["bits"] = OperandBitsText(width, d->operand);
  json[expectedName] = OutcomeJson(d->expected, flagsAll);
  json[actualName] = OutcomeJson(d->actual, flagsAll);
  return json;
}

TStoreOutcome OutcomeFromJson(const nlohmann::json& j) {
  return {j.at("result").get<std::int64_t>(), j.at("invalid").get<bool>(), j.value("inexact", false)};
}

TCaseOperand OperandFromBits(const std::string& text) {
  const std::string digits = text.starts_with("0x") ? text.substr(2) : text;
  std::uint64_t high = 0, low = 0;
  const std::string lowDigits = digits.size() > 16 ? digits.substr(digits.size() - 16) : digits;
  const std::string highDigits = digits.size() > 16 ? digits.substr(0, digits.size() - 16) : "";
  if (std::from_chars(lowDigits.data(), lowDigits.data() + lowDigits.size(), low, 16).ec != std::errc() ||
      (!highDigits.empty() &&
       std::from_chars(highDigits.data(), highDigits.data() + highDigits.size(), high, 16).ec != std::errc()))
    throw TWorkbenchError("the bits '" + text + "' are not hexadecimal");
  return {low, static_cast<std::uint16_t>(high)};
}

std::optional<TCaseDisagreement> DisagreementFromJson(const nlohmann::json& j, const char* expectedName,
                                                      const char* actualName) {
  if (j.is_null()) return std::nullopt;
  return TCaseDisagreement{j.at("case").get<std::uint64_t>(), OperandFromBits(j.at("bits").get<std::string>()),
                           OutcomeFromJson(j.at(expectedName)), OutcomeFromJson(j.at(actualName))};
}

TSweepWidth WidthFromName(const std::string& name) {
  if (const auto width = WidthNamed(name)) return *width;
  throw TWorkbenchError("unknown width '" + name + "'");
}

}  // namespace

TShard ParseShard(const std::string& text) {
  TShard shard;
  const auto slash = text.find('/');
  const auto number = [](std::string_view digits, std::uint64_t& value) {
    return !digits.empty() &&
           std::from_chars(digits.data(), digits.data() + digits.size(), value).ptr == digits.data() + digits.size();
  };
  if (slash == std::string::npos || !number(std::string_view(text).substr(0, slash), shard.index) ||
      !number(std::string_view(text).substr(slash + 1), shard.of) || shard.index < 1 || shard.index > shard.of)
    throw TWorkbenchError("--shard " + text + ": expected K/N with 1 <= K <= N");
  return shard;
}

std::uint64_t ShardBegin(const TShard& shard, std::uint64_t total) {
  return static_cast<std::uint64_t>(static_cast<unsigned __int128>(total) * (shard.index - 1) / shard.of);
}
std::uint64_t ShardEnd(const TShard& shard, std::uint64_t total) {
  return static_cast<std::uint64_t>(static_cast<unsigned __int128>(total) * shard.index / shard.of);
}

TCaseRunReport RunCases(const TCaseRunRequest& request, const TProgressReport& progress) {
  if (request.write) WriteCases(request, *request.write);
  TCaseRunReport report{request.settings, request.matrix, {}};
  const std::size_t total = request.controls.size() * request.candidates.size();
  for (const TControlChoice& control : request.controls) {
    TCaseCheckOptions options{PrecisionCode(control.precision), RoundingCode(control.rounding),
                              request.settings.flagsAll, 0};
    for (const TRoutine& candidate : request.candidates) {
      if (progress)
        progress("validate " + std::to_string(report.entries.size() + 1) + "/" + std::to_string(total) + ": " +
                 candidate.label + " under " + ControlColumn(control));
      std::vector<std::uint64_t> lines;
      const TCaseSource source = SourceFor(request, candidate.Width(), &lines);
      TCaseRunEntry entry{candidate.label, candidate.Width(), control, {}, {}, {}};
      CheckEntry(candidate, source, options, entry);
      if (entry.result.first && !lines.empty()) entry.firstLine = lines[entry.result.first->index];
      report.entries.push_back(std::move(entry));
    }
  }
  return report;
}

std::string CaseDetailLine(const TCaseRunReport& report, const TCaseRunEntry& e) {
  const bool flagsAll = report.settings.flagsAll;
  const TCaseCheckResult& r = e.result;
  std::string line = "  " + SetName(report.settings) + ": ";
  if (e.error && !r.unitChange && r.checked == 0) return line + "no result";
  line += std::to_string(r.checked) + " cases checked, ";
  if (r.unitChange) {
    line += "stopped at case " + std::to_string(r.unitChange->index) + ", " +
            OperandWithBits(e.width, r.unitChange->operand) + ", by a change of the x87 unit";
    if (!r.first) return line;
    line += "; before it ";
  }
  if (!r.first) return line + "all agreed";
  const std::string where = e.firstLine ? "line " + std::to_string(*e.firstLine) : "case " + std::to_string(r.first->index);
  const std::string expected = report.settings.cases == "file" ? ", file " : ", reference ";
  return line + std::to_string(r.disagreements) + " disagreed; the first at " + where + ": " +
         OperandWithBits(e.width, r.first->operand) + expected + OutcomeText(r.first->expected, flagsAll) +
         ", candidate " + OutcomeText(r.first->actual, flagsAll);
}

std::string CaseUnitFaultLine(const TCaseRunEntry& e, bool flagsAll) {
  const TCaseDisagreement& d = *e.result.firstUnit;
  return "  " + std::string(UnitFaultWords) + ", at value " + OperandWithBits(e.width, d.operand) +
         " under " + ControlColumn(e.control) + ": the architecture gives " + OutcomeText(d.expected, flagsAll) +
         ", the unit gave " + OutcomeText(d.actual, flagsAll) + "; " + std::to_string(e.result.unitDisagreements) +
         " of " + std::to_string(e.result.checked) + " " + std::string(RoundWidthName(e.width)) +
         " cases. No verdict of this run can be trusted";
}

nlohmann::ordered_json CaseReportJson(const TCaseRunReport& report) {
  const TCaseRunSettings& s = report.settings;
  bool passed = true, unitFault = false;
  nlohmann::ordered_json results = nlohmann::ordered_json::array();
  for (const auto& e : report.entries) {
    passed &= e.Passed();
    unitFault |= !e.result.UnitAgreed();
    const char* expected = s.cases == "file" ? "file" : "reference";
    nlohmann::ordered_json unit = DisagreementJson(e.width, e.result.firstUnit, "model", "unit", s.flagsAll);
    if (e.result.firstUnit) unit["message"] = CaseUnitFaultLine(e, s.flagsAll).substr(2);
    results.push_back({{"label", e.label},
                       {"width", RoundWidthName(e.width)},
                       {"precision", e.control.precision},
                       {"rounding", e.control.rounding},
                       {"verdict", VerdictText(e.Passed())},
                       {"reportLine", ReportLine(e.label, VerdictText(e.Passed()))},
                       {"checked", e.result.checked},
                       {"disagreements", e.result.disagreements},
                       {"firstDisagreement", DisagreementJson(e.width, e.result.first, expected, "candidate", s.flagsAll, e.firstLine)},
                       {"unitDisagreements", e.result.unitDisagreements},
                       {"firstUnitDisagreement", unit},
                       {"stoppedAtCase", e.result.unitChange ? nlohmann::ordered_json(e.result.unitChange->index) : nullptr},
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
          {"results", results}};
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
      e.result.first = DisagreementFromJson(r.at("firstDisagreement"), expected, "candidate");
      if (!r["firstDisagreement"].is_null() && r["firstDisagreement"].contains("line"))
        e.firstLine = r["firstDisagreement"]["line"].get<std::uint64_t>();
      e.result.unitDisagreements = r.at("unitDisagreements").get<std::uint64_t>();
      e.result.firstUnit = DisagreementFromJson(r.at("firstUnitDisagreement"), "model", "unit");
      e.result.seconds = r.at("seconds").get<double>();
      e.result.threads = r.at("threads").get<unsigned>();
      if (r.contains("error") && !r["error"].is_null()) e.error = r["error"].get<std::string>();
      report.entries.push_back(std::move(e));
    }
    return report;
  } catch (const nlohmann::json::exception& error) {
    throw TWorkbenchError(std::string("not the JSON of validate --cases: ") + error.what());
  }
}
