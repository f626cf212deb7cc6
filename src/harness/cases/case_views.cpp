/*
 * Renders a case run as report lines and as a JSON document, and rebuilds the run from that
 * document. Text and JSON share the helpers that word an operand and its bits, and a case set of
 * "file" switches their vocabulary from case numbers to lines and from reference to file.
 * CaseReportJson builds its results with CaseEntryJson, and CaseReportFromJson looks up the same
 * keys, so the writer and the reader must change together. Verdicts, the pass state and the
 * messages are written out but not read back: a rebuilt report works them out again from its
 * entries.
 */
#include "harness/cases/case_views.h"

#include <set>

#include "core/errors.h"
#include "core/report_line.h"
#include "core/text_conversion.h"
#include "core/verdict_text.h"
#include "harness/cases/case_text.h"
#include "harness/shards/part_number.h"

namespace {

std::string SetName(const TCaseRunSettings& settings) {
  if (settings.cases == "file") return "cases of " + settings.file;
  return settings.cases;
}

// ---- lines -----------------------------------------------------------------------------------

std::string OperandWithBits(TSweepWidth width, const TCaseOperand& operand) {
  return OperandText(width, operand) + " (bits " + OperandBitsText(width, operand) + ")";
}

// Without `flagsAll` the precision flag goes unmentioned, as in "3 (invalid flag clear)", so the
// text claims nothing about a flag that was not compared.
std::string OutcomeText(const TStoreOutcome& outcome, bool flagsAll) {
  return Int64ToText(outcome.result) + " (" + OutcomeFlagsText(outcome, flagsAll) + ")";
}

// "case 17: 2.5 (bits 0x40200000), reference 3 (invalid flag clear), candidate 2 (...)".
std::string DisagreementText(const TCaseRunSettings& settings, TSweepWidth width, const TCaseDisagreement& d) {
  const bool file = settings.cases == "file";
  return (file ? "line " : "case ") + std::to_string(d.index) + ": " + OperandWithBits(width, d.operand) +
         (file ? ", file " : ", reference ") + OutcomeText(d.expected, settings.flagsAll) + ", candidate " +
         OutcomeText(d.actual, settings.flagsAll);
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
  // An absent disagreement becomes a JSON null, so its key stays in the document;
  // DisagreementFromJson turns the null back into an empty optional.
  if (!d) return nullptr;
  nlohmann::ordered_json json{{position, d->index}};
  json["value"] = OperandText(width, d->operand);
  // The operand is restored from these bits alone. The decimal text cannot serve for that, since
  // NaNs of different payloads all read "nan".
  json["bits"] = OperandBitsText(width, d->operand);
  json[expectedName] = OutcomeJson(d->expected, flagsAll);
  json[actualName] = OutcomeJson(d->actual, flagsAll);
  return json;
}

// OutcomeJson leaves "inexact" out when the flag was not compared, so a missing key reads as false
// here, while a missing result or invalid flag throws.
TStoreOutcome OutcomeFromJson(const nlohmann::json& j) {
  return {j.at("result").get<std::int64_t>(), j.at("invalid").get<bool>(), j.value("inexact", false)};
}

// The width decides how the digits are read, so it must be known first. Text refused for that
// width ends the reading with an error instead of putting a half-read operand into the report.
TCaseOperand OperandFromBits(const std::string& text, TSweepWidth width) {
  TCaseOperand operand;
  if (!ReadOperandBits(text, width, operand))
    throw TWorkbenchError("the bits '" + text + "' are not those of a " + std::string(RoundWidthName(width)));
  return operand;
}

std::optional<TCaseDisagreement> DisagreementFromJson(const nlohmann::json& j, TSweepWidth width,
                                                      const char* expectedName, const char* actualName) {
  if (j.is_null()) return std::nullopt;
  // The key of the number is found by looking, not told by the caller: the listed disagreements of
  // a file run carry "line", while the unit's disagreement carries "case" in every run, because
  // CaseEntryJson passes no position for it.
  return TCaseDisagreement{PartNumber(j, j.contains("line") ? "line" : "case"),
                           OperandFromBits(j.at("bits").get<std::string>(), width), OutcomeFromJson(j.at(expectedName)),
                           OutcomeFromJson(j.at(actualName))};
}

TSweepWidth WidthFromName(const std::string& name) {
  if (const auto width = WidthNamed(name)) return *width;
  throw TWorkbenchError("unknown width '" + name + "'");
}

}  // namespace

std::string CaseDetailText(const TCaseRunSettings& settings, const TCaseRunEntry& e) {
  const TCaseCheckResult& r = e.result;
  std::string line = SetName(settings) + ": ";
  // An error with no case checked and no stop leaves nothing to count. Once some cases were
  // checked, the counts are still given in spite of the error.
  if (e.error && !r.unitChange && r.checked == 0) return line + "no result";
  line += CountText(r.checked, "case") + " checked, ";
  const std::string position = settings.cases == "file" ? "line " : "case ";
  // A stop by a change of the unit comes first, and disagreements found earlier are appended to
  // it: "stopped at case 500, ..., by a change of the x87 unit; before it 2 disagreed; the first
  // at case 17: ...". Without earlier ones the line ends at the stop and never says "all agreed",
  // since the run was cut short.
  if (r.unitChange) {
    line += "stopped at " + position + std::to_string(r.unitChange->index) + ", " +
            OperandWithBits(e.width, r.unitChange->operand) + ", by a change of the x87 unit";
    if (!r.first) return line;
    line += "; before it ";
  }
  if (!r.first) return line + "all agreed";
  return line + std::to_string(r.disagreements) + " disagreed; the first at " +
         DisagreementText(settings, e.width, *r.first);
}

std::vector<std::string> CaseFurtherDisagreementTexts(const TCaseRunSettings& settings, const TCaseRunEntry& e) {
  std::vector<std::string> texts;
  // Starts at 1 because the detail line already gives the first disagreement. A list of none or
  // one yields no texts.
  for (std::size_t i = 1; i < e.result.listed.size(); ++i)
    texts.push_back("then at " + DisagreementText(settings, e.width, e.result.listed[i]));
  return texts;
}

// The entry must have a `firstUnit`, which is dereferenced unchecked: CaseReportLines calls this
// only when the unit did not agree, CaseEntryJson only when `firstUnit` is set.
std::string CaseUnitFaultText(const TCaseRunEntry& e, bool flagsAll) {
  const TCaseDisagreement& d = *e.result.firstUnit;
  // An entry that names a machine has the fault laid to that machine's unit; otherwise the general
  // words are used.
  const std::string words = e.unitMachine
                                ? "the x87 unit of " + *e.unitMachine + " does not round as the architecture defines"
                                : std::string(UnitFaultWords);
  return words + ", at value " + OperandWithBits(e.width, d.operand) + " under " + ControlColumn(e.control) +
         ": the architecture gives " + OutcomeText(d.expected, flagsAll) + ", the unit gave " +
         OutcomeText(d.actual, flagsAll) + "; " + std::to_string(e.result.unitDisagreements) + " of " +
         std::to_string(e.result.checked) + " " + std::string(RoundWidthName(e.width)) +
         " cases. No verdict of this run can be trusted";
}

std::vector<std::string> CaseReportLines(const TCaseRunReport& report) {
  std::vector<std::string> lines;
  // The unit's fault once per width and control word: every candidate of that width met it.
  std::set<std::pair<int, std::string>> unitShown;
  for (const auto& e : report.entries) {
    // With a matrix the same label can appear under several control words, so the column in front
    // tells the lines apart.
    const std::string column = report.matrix ? ControlColumn(e.control) + '\t' : std::string();
    lines.push_back(column + ReportLine(e.label, report.Verdict(e)));
    lines.push_back("  " + CaseDetailText(report.settings, e));
    for (const std::string& text : CaseFurtherDisagreementTexts(report.settings, e)) lines.push_back("  " + text);
    // The insert runs only for an entry whose unit disagreed, so an agreeing entry does not use up
    // its pair of width and control word. `second` is false when the pair was already there, which
    // suppresses the repeat.
    if (!e.result.UnitAgreed() && unitShown.insert({static_cast<int>(e.width), ControlColumn(e.control)}).second)
      lines.push_back("  " + CaseUnitFaultText(e, report.settings.flagsAll));
  }
  return lines;
}

nlohmann::ordered_json CaseEntryJson(const TCaseRunSettings& s, const TCaseRunEntry& e, std::string_view verdict) {
  // These three words are keys of the document and depend on the case set; CaseReportFromJson
  // chooses them by the same test on "cases", which it therefore reads before the results.
  const char* expected = s.cases == "file" ? "file" : "reference";
  const char* position = s.cases == "file" ? "line" : "case";
  const char* stoppedAt = s.cases == "file" ? "stoppedAtLine" : "stoppedAtCase";
  nlohmann::ordered_json unit = DisagreementJson(e.width, e.result.firstUnit, "model", "unit", s.flagsAll);
  // Both additions are guarded because `unit` is null when there was no disagreement: assigning a
  // key to a null would turn it into an object, and the reader would then take it for a
  // disagreement.
  if (e.result.firstUnit) unit["message"] = CaseUnitFaultText(e, s.flagsAll);
  if (e.result.firstUnit && e.unitMachine) unit["machine"] = *e.unitMachine;
  const auto& stop = e.result.unitChange;
  nlohmann::ordered_json listed = nlohmann::ordered_json::array();
  for (const TCaseDisagreement& d : e.result.listed)
    listed.push_back(DisagreementJson(e.width, d, expected, "candidate", s.flagsAll, position));
  // An ordered_json keeps the keys in the order given here. Absent values are written as null, not
  // left out, because the reader fetches keys such as "firstDisagreement" and the stop's position
  // with at(), which throws when the key is missing.
  return {{"label", e.label},
          {"width", RoundWidthName(e.width)},
          {"precision", e.control.precision},
          {"rounding", e.control.rounding},
          {"verdict", verdict},
          {"reportLine", ReportLine(e.label, verdict)},
          {"checked", e.result.checked},
          {"disagreements", e.result.disagreements},
          {"firstDisagreement", DisagreementJson(e.width, e.result.first, expected, "candidate", s.flagsAll, position)},
          {"firstDisagreements", listed},
          {"unitDisagreements", e.result.unitDisagreements},
          {"firstUnitDisagreement", unit},
          {stoppedAt, stop ? nlohmann::ordered_json(stop->index) : nullptr},
          {"stoppedAtBits", stop ? nlohmann::ordered_json(OperandBitsText(e.width, stop->operand)) : nullptr},
          {"error", e.error ? nlohmann::ordered_json(*e.error) : nullptr},
          {"seconds", e.result.seconds},
          {"threads", e.result.threads}};
}

nlohmann::ordered_json CaseReportJson(const TCaseRunReport& report) {
  const TCaseRunSettings& s = report.settings;
  const bool unitFault = report.UnitFaulty();
  nlohmann::ordered_json results = nlohmann::ordered_json::array();
  for (const auto& e : report.entries) results.push_back(CaseEntryJson(s, e, report.Verdict(e)));
  // Stays null for a run that is not a shard, which is what the reader tests for before it builds
  // a TShard.
  nlohmann::ordered_json shard = nullptr;
  if (s.shard) shard = {{"index", s.shard->index}, {"of", s.shard->of}};
  return {{"command", "validate"},
          {"cases", s.cases},
          {"count", s.count},
          {"seed", s.seed},
          {"shard", shard},
          {"file", s.cases == "file" ? nlohmann::ordered_json(s.file) : nullptr},
          {"flags", s.flagsAll ? "all" : "invalid"},
          {"maxDisagreements", s.maxDisagreements},
          {"matrix", report.matrix},
          {"passed", report.Passed()},
          {"unitFault", unitFault},
          {"unitFaultText", unitFault ? nlohmann::ordered_json(std::string(UnitFaultWords)) : nullptr},
          {"results", results},
          {"origin", RunOriginJson(report.origin)}};
}

TCaseRunReport CaseReportFromJson(const nlohmann::json& document) {
  try {
    TCaseRunReport report;
    TCaseRunSettings& s = report.settings;
    // This error is not one of the JSON library's exceptions, so it passes the catch below with
    // its own message.
    if (document.at("command") != "validate") throw TWorkbenchError("not the JSON of validate --cases");
    s.cases = document.at("cases").get<std::string>();
    s.count = PartNumber(document, "count");
    s.seed = PartNumber(document, "seed");
    // The at() comes first on purpose: it throws for a missing key, whereas operator[] on a const
    // document requires the key to exist. Once at() has succeeded, the brackets may be used.
    if (!document.at("shard").is_null())
      s.shard = TShard{PartNumber(document["shard"], "index"), PartNumber(document["shard"], "of")};
    if (!document.at("file").is_null()) s.file = document["file"].get<std::string>();
    // Only "all" turns the comparison of all flags on; any other text reads as the invalid flag
    // alone.
    s.flagsAll = document.at("flags") == "all";
    s.maxDisagreements = PartNumber(document, "maxDisagreements");
    report.matrix = document.at("matrix").get<bool>();
    const char* expected = s.cases == "file" ? "file" : "reference";
    for (const auto& r : document.at("results")) {
      TCaseRunEntry e;
      e.label = r.at("label").get<std::string>();
      // Read before the disagreements and the stop, whose operand bits can be parsed only at a
      // known width.
      e.width = WidthFromName(r.at("width").get<std::string>());
      e.control = {r.at("precision").get<std::string>(), r.at("rounding").get<std::string>()};
      e.result.checked = PartNumber(r, "checked");
      e.result.disagreements = PartNumber(r, "disagreements");
      e.result.first = DisagreementFromJson(r.at("firstDisagreement"), e.width, expected, "candidate");
      for (const auto& d : r.at("firstDisagreements"))
        e.result.listed.push_back(*DisagreementFromJson(d, e.width, expected, "candidate"));
      e.result.unitDisagreements = PartNumber(r, "unitDisagreements");
      e.result.firstUnit = DisagreementFromJson(r.at("firstUnitDisagreement"), e.width, "model", "unit");
      e.result.seconds = r.at("seconds").get<double>();
      e.result.threads = static_cast<unsigned>(PartNumber(r, "threads", std::numeric_limits<unsigned>::max()));
      if (r.contains("error") && !r["error"].is_null()) e.error = r["error"].get<std::string>();
      const char* stoppedAt = s.cases == "file" ? "stoppedAtLine" : "stoppedAtCase";
      // The document keeps only the position and the bits of a stop, so the last member of the
      // TCaseUnitChange is left at its default.
      if (!r.at(stoppedAt).is_null())
        e.result.unitChange = TCaseUnitChange{
            PartNumber(r, stoppedAt), OperandFromBits(r.at("stoppedAtBits").get<std::string>(), e.width), {}};
      // The machine's name is optional and sits inside the unit's disagreement, so it is looked
      // for only when that was not null.
      if (e.result.firstUnit && r["firstUnitDisagreement"].contains("machine"))
        e.unitMachine = r["firstUnitDisagreement"]["machine"].get<std::string>();
      report.entries.push_back(std::move(e));
    }
    report.origin = RunOriginFromJson(document.at("origin"));
    return report;
  } catch (const nlohmann::json::exception& error) {
    // Missing keys and values of the wrong type surface as exceptions of the JSON library; they
    // are turned into the one error type that callers are promised.
    throw TWorkbenchError(std::string("not the JSON of validate --cases: ") + error.what());
  }
}
