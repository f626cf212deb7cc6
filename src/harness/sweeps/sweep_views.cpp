/*
 * Turns finished sweep entries into three forms: text lines, ordered JSON and JUnit cases.
 * SweepDetailText words one sweep, and both the verbose lines and the JUnit details are built from
 * it through SweepDetails, so the two read alike. JSON takes its own path through EntryJson and
 * SweepJson, sharing only the number formatting. An entry may lack its sweep report, its integer
 * sweep or its edge cases, and each form has its own way of showing such a gap. Nothing here runs
 * a conversion or changes the run.
 */
#include "harness/sweeps/sweep_views.h"

#include <algorithm>

#include "core/report_line.h"
#include "core/shortest_text.h"
#include "core/text_conversion.h"
#include "core/verdict_text.h"
#include "harness/cases/case_text.h"
#include "harness/cases/case_views.h"

namespace {

// The shortest decimal text that reads back to exactly this value at its width.
std::string DecimalText(TSweepWidth width, const TSweepValue& v) {
  // The cast picks the width at which the text must read back. A Single nearest to 0.1 is about
  // 0.10000000149 when held as a long double; formatted as a float it needs only the digits of
  // 0.1. Narrowing loses nothing, because the value came from that width.
  switch (width) {
    case TSweepWidth::Extended:
      return ShortestText(v.value);
    case TSweepWidth::Double:
      return ShortestText(static_cast<double>(v.value));
    case TSweepWidth::Single:
      break;
  }
  return ShortestText(static_cast<float>(v.value));
}

// The value's bit pattern at its width: Extended sign and exponent, then significand.
std::string BitsText(TSweepWidth width, const TSweepValue& v) {
  return OperandBitsText(width, {v.bits, v.signExponent});
}

// One set of settings for the edge cases in JSON, verbose lines and JUnit, so that a change here
// reaches all three.
const TCaseRunSettings EdgeSettings{"edges", 0, 0, std::nullopt, {}, false};

nlohmann::ordered_json SweepJson(TSweepWidth width, const std::optional<TSweepReport>& sweep) {
  // JSON null means that the sweep did not run, which keeps it apart from a sweep that ran and did
  // not pass.
  if (!sweep) return nullptr;
  // "disagreement" starts as null so that the key is present after every sweep that ran; a found
  // disagreement replaces the null in the same place. After a change of the unit it stays null and
  // "unitChanged" is true.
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

nlohmann::ordered_json EntryJson(const TSweepEntry& e, const TSweepRun& run) {
  const std::string_view verdict = run.Verdict(e);
  const auto& report = e.sweeps.report;
  // "integers" is null in two cases: the entry has no report, or its geometric sweep did not pass.
  // "geometric" is null only in the first.
  nlohmann::ordered_json json{{"label", e.label},
                              {"width", RoundWidthName(e.width)},
                              {"precision", e.control.precision},
                              {"rounding", e.control.rounding},
                              {"verdict", verdict},
                              {"reportLine", ReportLine(e.label, verdict)},
                              {"geometric", report ? SweepJson(e.width, report->geometric) : nullptr},
                              {"integers", report ? SweepJson(e.width, report->integers) : nullptr},
                              {"error", e.sweeps.error ? nlohmann::ordered_json(*e.sweeps.error) : nullptr}};
  // Without edge cases the key is left out, not set to null. The verdict given here is that of the
  // edge cases alone, while "verdict" above is the run's view of the whole entry.
  if (e.edges) json["edges"] = CaseEntryJson(EdgeSettings, *e.edges, e.edges->Passed() ? "Passed" : "Failed");
  return json;
}

// The sweeps' details, one a line.
std::vector<std::string> SweepDetails(const TSweepEntry& e) {
  if (!e.sweeps.report) return {};
  return {SweepDetailText("geometric", e.width, e.sweeps.report->geometric),
          SweepDetailText("integer", e.width, e.sweeps.report->integers)};
}

}  // namespace

std::string SweepDetailText(std::string_view name, TSweepWidth width, const std::optional<TSweepReport>& sweep) {
  std::string text = std::string(name) + " sweep: ";
  if (!sweep) return text + "not run (the geometric sweep failed)";
  text += CountText(sweep->valuesTested, "value") + " tested";
  // A report holds a unit change or a disagreement, not both, and "all agreed" may be said only
  // once both are ruled out.
  if (sweep->unitChange)
    return text + "; stopped at value " + std::to_string(sweep->valuesTested) + " by a change of the x87 unit";
  if (!sweep->disagreement) return text + ", all agreed";
  const TDisagreement& d = *sweep->disagreement;
  // The sweep stops at the disagreeing value and counts it, so the count is also its position:
  // with 7 values tested, the text names value 7 or its negation.
  return text + "; first disagreement at " + (d.negation ? "the negation of value " : "value ") +
         std::to_string(sweep->valuesTested) + ": " + DecimalText(width, d.argument) + " (bits " +
         BitsText(width, d.argument) + "), reference " + Int64ToText(d.reference) + ", candidate " +
         Int64ToText(d.candidate);
}

std::vector<std::string> SweepEntryLines(const TSweepEntry& e, const TSweepRun& run, bool verbose) {
  std::vector<std::string> lines{(run.matrix ? ControlColumn(e.control) + '\t' : std::string()) +
                                 ReportLine(e.label, run.Verdict(e))};
  if (verbose) {
    for (const std::string& detail : SweepDetails(e)) lines.push_back("  " + detail);
    if (e.edges)
      lines.push_back("  " + CaseDetailText(EdgeSettings, *e.edges));
    else if (!run.sweepsOnly)
      lines.push_back("  edges: not run (the sweeps stopped with an error)");
  }
  // The unit's fault once per width and control word, after the first entry that met it: every
  // candidate of that width meets it.
  const auto sameUnit = [&](const TSweepEntry& other) {
    // Label and candidate are left out of the comparison on purpose: entries match when width,
    // precision and rounding are equal.
    return other.UnitFaulty() && other.width == e.width && other.control.precision == e.control.precision &&
           other.control.rounding == e.control.rounding;
  };
  // The entry is found by its address, so `e` must be an element of run.entries and not a copy.
  // For a copy the search would end at end(), and the test below would look at the whole run.
  const auto self = std::ranges::find_if(run.entries, [&](const TSweepEntry& other) { return &other == &e; });
  // Only the entries before this one are searched. If three Double entries under one control word
  // all meet the fault, the first finds none before it and prints the line; the other two find the
  // first and stay silent. UnitFaulty() must imply that the entry has edge cases, as they are
  // dereferenced here.
  if (e.UnitFaulty() && std::none_of(run.entries.begin(), self, sameUnit))
    lines.push_back("  " + CaseUnitFaultText(*e.edges, false));
  return lines;
}

nlohmann::ordered_json SweepRunJson(const TSweepRun& run) {
  nlohmann::ordered_json results = nlohmann::ordered_json::array();
  for (const TSweepEntry& e : run.entries) results.push_back(EntryJson(e, run));
  nlohmann::ordered_json json{{"command", "validate"}, {"passed", run.Passed()}};
  // A run of sweeps only has no edge cases to show a fault of the unit, so both keys are left out
  // instead of claiming false.
  if (!run.sweepsOnly) {
    json["unitFault"] = run.UnitFaulty();
    json["unitFaultText"] = run.UnitFaulty() ? nlohmann::ordered_json(std::string(UnitFaultWords)) : nullptr;
  }
  // Added last because ordered_json keeps insertion order: the run's verdict comes before the long
  // list.
  json["results"] = results;
  return json;
}

TJUnitSuite SweepRunJUnit(const TSweepRun& run) {
  TJUnitSuite suite{"validate", {}};
  for (const TSweepEntry& e : run.entries) {
    // The case starts as Passed and the chain below changes that. Its time is that of the edge
    // cases only, and 0 when they did not run.
    TJUnitCase c{"roundbench.sweeps." + std::string(RoundWidthName(e.width)),
                 e.label + " under " + ControlColumn(e.control),
                 e.edges ? e.edges->result.seconds : 0,
                 TJUnitCase::TOutcome::Passed,
                 {},
                 {}};
    std::vector<std::string> details = SweepDetails(e);
    if (e.edges) details.push_back(CaseDetailText(EdgeSettings, *e.edges));
    for (const std::string& detail : details) c.Detail += (c.Detail.empty() ? "" : "\n") + detail;
    const auto& report = e.sweeps.report;
    // The order of the tests matters: an error comes first, then the sweeps, then the edge cases.
    // When the sweeps carry no error, a failed entry must hold its error in the edge cases.
    if (e.Failed()) {
      c.Outcome = TJUnitCase::TOutcome::Error;
      c.Message = e.sweeps.error ? *e.sweeps.error : *e.edges->error;
    } else if (!e.sweeps.Passed()) {
      c.Outcome = TJUnitCase::TOutcome::Failed;
      // The integer sweep runs only after a passed geometric one, so a passed geometric sweep here
      // means that the integer sweep is present and is the one that failed.
      c.Message = report->geometric.Passed() ? SweepDetailText("integer", e.width, report->integers)
                                             : SweepDetailText("geometric", e.width, report->geometric);
    } else if (!e.Passed()) {
      // The sweeps have passed at this point, so what failed is the edge cases.
      c.Outcome = TJUnitCase::TOutcome::Failed;
      c.Message = CaseDetailText(EdgeSettings, *e.edges);
    } else if (run.UnitFaulty()) {
      // Agreeing with a faulty reference proves nothing: not a pass.
      c.Outcome = TJUnitCase::TOutcome::Skipped;
      c.Message = UntrustedVerdict;
    }
    suite.Cases.push_back(std::move(c));
  }
  return suite;
}
