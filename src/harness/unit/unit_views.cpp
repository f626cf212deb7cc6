/*
 * Renders a finished unit report as plain lines, a JSON document, JUnit XML or TAP; the report is
 * only read. The lines and the JSON go group by group and kind by kind, while JUnit and TAP give
 * one test per control word of a group and split its kinds into known and unknown. The shared
 * helpers at the top word control words, flags and cases, so that one case reads the same in the
 * lines, in JUnit and in TAP. The verdict sentence ends the plain lines and can also be had alone.
 */
#include "harness/unit/unit_views.h"

#include <algorithm>

#include "core/control_settings.h"
#include "core/text_format.h"
#include "harness/report/junit_xml.h"
#include "harness/unit/unit_reproducer.h"

namespace {

std::string GroupName(const TUnitGroup& g) {
  return std::string(X87OperationName(g.operation)) + " " + std::string(RoundWidthName(g.width));
}

std::string PrecisionNameOf(std::uint16_t cw) {
  // The precision control is bits 8 and 9: 0x133F >> 8 is 0x13, whose low two bits are 3,
  // extended.
  const unsigned code = (cw >> 8) & 3u;
  return code == 1 ? "reserved" : PrecisionName(code);  // PC 1 names no precision
}

std::string ControlText(std::uint16_t cw) {
  // The rounding control is bits 10 and 11, just above the precision: 0x133F >> 10 is 4, whose low
  // two bits are 0, nearest.
  return HexText(cw, 4) + " (" + PrecisionNameOf(cw) + "/" + RoundingName((cw >> 10) & 3) + ")";
}

std::string FlagsText(std::uint16_t flags) {
  std::string text;
  // Names come out in this fixed order, whatever the bits' positions, so IE with C1 gives "IE C1".
  // Other bits are ignored, and a word with none of these four reads "no flag".
  for (auto [bit, name] : {std::pair{X87Invalid, "IE"}, {X87Denormal, "DE"}, {X87Inexact, "PE"}, {X87C1, "C1"}})
    if (flags & bit) text += std::string(text.empty() ? "" : " ") + name;
  return text.empty() ? "no flag" : text;
}

// "edge case 12, Double 0x..., control word 0x133F (extended/nearest), MXCSR 0xBFC0: expected
// ..., observed ...".
std::string CaseText(const TUnitCase& c) {
  // The source's first word decides the form here, so the source of an ordinary case must not
  // start with "the ", or its operand, control word and results would be dropped from the text.
  if (c.source.starts_with("the ")) return c.source + ": " + c.detail;  // a work item that crashed or hung
  std::string text = c.source + ", " + WidthTitle(c.width) + " " + UnitOperandText(c.width, c.operand) +
                     ", control word " + ControlText(c.controlWord) + ", MXCSR " + HexText(c.mxcsr, 4);
  // Zero means that no flags were left set beforehand, and the phrase is left out.
  if (c.staleFlags) text += ", flags " + HexText(c.staleFlags, 2) + " left set";
  text += ": expected " + UnitResultText(c.operation, c.expected) + " " + FlagsText(c.expected.flags) + ", observed " +
          UnitResultText(c.operation, c.observed) + " " + FlagsText(c.observed.flags);
  if (!c.detail.empty()) text += " (" + c.detail + ")";
  return text;
}

// Puts the indent before each line and ends each with a newline, also a last line that had none:
// "a\nb" with two spaces gives "  a\n  b\n". A trailing newline adds no empty line, and empty text
// stays empty.
std::string Indented(const std::string& text, const std::string& indent) {
  std::string out;
  for (std::size_t start = 0; start < text.size();) {
    // With no newline left, find gives npos, which min turns into the text's size; start then
    // passes the end and the loop stops.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    out += indent + text.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return out;
}

std::uint64_t TotalProbes(const TUnitReport& report) {
  std::uint64_t probes = 0;
  for (const TUnitGroup& g : report.groups) probes += g.probes;
  return probes;
}

std::string SettingsText(const TUnitSettings& s) {
  // Case files replace the edge and random cases in the wording, so those settings are not
  // mentioned with them.
  if (!s.casesDir.empty()) return "the case files of " + s.casesDir;
  std::string text = s.edges ? "the edge cases" : "";
  // With edges, count 1000, seed 7 and shard 2 of 4 this gives "the edge cases and 1000 random
  // cases (seed 7, shard 2/4)". A single shard is the whole run and is not named.
  if (s.count != 0) {
    text += std::string(text.empty() ? "" : " and ") + std::to_string(s.count) + " random cases (seed " +
            std::to_string(s.seed);
    if (s.shard.of != 1) text += ", shard " + std::to_string(s.shard.index) + "/" + std::to_string(s.shard.of);
    text += ")";
  }
  return text + " of each operation and width";
}

// "known", "fixed" (it no longer occurs), or "not checked" (its operation and width were not).
std::string KnownStatus(const TKnownFailure& f) { return f.occurred ? "known" : f.checked ? "fixed" : "not checked"; }

nlohmann::ordered_json CaseJson(const TUnitCase& c) {
  // Words and flags are written as hexadecimal text, not as JSON numbers, and the results are
  // worded by the same functions as in the plain lines. The ordered JSON type keeps the keys in
  // the order given here.
  return {{"source", c.source},
          {"operand", UnitOperandText(c.width, c.operand)},
          {"controlWord", HexText(c.controlWord, 4)},
          {"precision", PrecisionNameOf(c.controlWord)},
          {"rounding", RoundingName((c.controlWord >> 10) & 3)},
          {"mxcsr", HexText(c.mxcsr, 4)},
          {"staleFlags", HexText(c.staleFlags, 2)},
          {"expected", {{"result", UnitResultText(c.operation, c.expected)}, {"flags", FlagsText(c.expected.flags)}}},
          {"observed",
           {{"result", UnitResultText(c.operation, c.observed)},
            {"flags", FlagsText(c.observed.flags)},
            {"statusWord", HexText(c.statusWord, 4)}}},
          {"detail", c.detail}};
}

// The kinds a control word of the group showed, by name: those no known failure lists, the known.
std::pair<std::string, std::string> ControlKinds(const TUnitGroup& g, const TUnitControlResult& control) {
  std::string unknown, known;
  for (std::size_t k = 0; k < UnitKindCount; ++k) {
    // Bit k of the mask stands for the kind whose enum value is k, so the names come out in enum
    // order.
    if (!(control.kinds >> k & 1)) continue;
    const auto kind = static_cast<TUnitKind>(k);
    // Whether a kind is known is recorded per group, not per control word. A kind that the group
    // does not list counts as unknown, so it is reported as a failure rather than hidden.
    const bool isKnown =
        std::ranges::any_of(g.kinds, [&](const TUnitKindResult& r) { return r.kind == kind && r.known; });
    std::string& list = isKnown ? known : unknown;
    list += std::string(list.empty() ? "" : ", ") + std::string(UnitKindName(kind));
  }
  return {unknown, known};
}

std::string ControlName(const TUnitControlResult& control) {
  return PrecisionNameOf(control.controlWord) + "/" + RoundingName((control.controlWord >> 10) & 3) +
         " (control word " + HexText(control.controlWord, 4) + ")";
}

// A YAML double-quoted scalar.
std::string YamlText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Inside double quotes YAML gives a meaning to these two characters only as delimiter and
    // escape, so each gets a backslash before it.
    if (c == '"' || c == '\\') out += '\\';
    // The cast matters where char is signed: bytes from 0x80 up would be negative, hence below
    // 0x20, and UTF-8 text would be escaped byte by byte. A newline becomes \x0A, which keeps the
    // scalar on one line.
    if (static_cast<unsigned char>(c) < 0x20) {
      out += "\\x" + HexDigits(static_cast<unsigned char>(c), 2);
      continue;
    }
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string UnitVerdictText(const TUnitReport& report) {
  // The order of the tests is the order of severity: a group that does not conform hides any word
  // about an outdated list, and that in turn hides the known failures still shown.
  if (!std::ranges::all_of(report.groups, [](const TUnitGroup& g) { return g.Conforms(); }))
    return "The x87 unit does not conform: it does not do what the architecture defines.";
  if (report.settings.failOnFixed && report.FixedKnownFailures())
    return "The x87 unit conforms, but known failures listed no longer occur: the list is out of date.";
  return report.KnownFailuresShown() ? "The x87 unit conforms but for known failures." : "The x87 unit conforms.";
}

std::string UnitReportText(const TUnitReport& report) {
  std::string out = "unit: " + SettingsText(report.settings) +
                    ", under 12 control words: " + std::to_string(TotalProbes(report)) + " probes\n";
  for (const TUnitNotProbed& part : report.notProbed) out += part.part + ": not probed: " + part.reason + "\n";
  for (const TUnitGroup& g : report.groups) {
    out += GroupName(g) + ": ";
    // A group that was not probed has no kinds either, so this must come before the test for empty
    // kinds, which would report it as conforming.
    if (!g.notProbed.empty()) {
      out += "not probed: " + g.notProbed + "\n";
      continue;
    }
    std::size_t unknown = 0;
    // Adds one for each kind not known; a single one is enough to make the group read "does not
    // conform".
    for (const TUnitKindResult& k : g.kinds) unknown += !k.known;
    if (g.kinds.empty()) {
      out += "conforms (" + std::to_string(g.cases) + " cases)\n";
      continue;
    }
    out += std::string(unknown ? "does not conform" : "conforms but for known failures") + " (" +
           std::to_string(g.cases) + " cases): " + std::to_string(g.kinds.size()) +
           (g.kinds.size() == 1 ? " kind" : " kinds") + " of disagreement\n";
    for (const TUnitKindResult& k : g.kinds) {
      out += "  " + std::string(UnitKindName(k.kind)) + (k.known ? " (known)" : "") + ": " + std::to_string(k.count) +
             (k.count == 1 ? " probe" : " probes") + ", " + std::string(UnitKindDescription(k.kind)) + "\n";
      out += "    first: " + CaseText(k.first) + "\n";
      // Known kinds need no reproducer here, and a crash or hang is told by its source and detail
      // alone. The JSON view makes no such exception and gives the reproducer fields for every
      // kind.
      if (k.known || k.kind == TUnitKind::Crashed || k.kind == TUnitKind::Hung) continue;
      out +=
          "    case file:\n" + Indented(UnitReproducerHeader(k.first) + "\n" + UnitReproducerLine(k.first), "      ");
      out += "    reproducer:\n" + Indented(UnitReproducerAssembly(k.first, k.kind), "      ");
    }
  }
  if (!report.knownFailures.empty()) {
    out += "Known failures (" + report.settings.knownFailuresFile + "):\n";
    for (const TKnownFailure& f : report.knownFailures)
      out += "  line " + std::to_string(f.line) + ": " + f.operation + " " + f.width + " " + f.kind + ": " +
             KnownStatus(f) + (f.checked && !f.occurred ? " (it no longer occurs)" : "") + "\n";
  }
  return out + UnitVerdictText(report) + "\n";
}

nlohmann::ordered_json UnitReportJson(const TUnitReport& report) {
  const TUnitSettings& s = report.settings;
  // Started as an explicit array, since a default JSON value is null: a report without groups then
  // gives [] instead. The other lists below do the same.
  nlohmann::ordered_json groups = nlohmann::ordered_json::array();
  for (const TUnitGroup& g : report.groups) {
    nlohmann::ordered_json kinds = nlohmann::ordered_json::array();
    for (const TUnitKindResult& k : g.kinds)
      kinds.push_back({{"kind", UnitKindName(k.kind)},
                       {"count", k.count},
                       {"known", k.known},
                       {"description", UnitKindDescription(k.kind)},
                       {"first", CaseJson(k.first)},
                       {"caseFileHeader", UnitReproducerHeader(k.first)},
                       {"caseFileLine", UnitReproducerLine(k.first)},
                       {"reproducer", UnitReproducerAssembly(k.first, k.kind)}});
    // A null notProbed means that the group was probed; otherwise it holds the reason.
    groups.push_back({{"operation", X87OperationName(g.operation)},
                      {"width", RoundWidthName(g.width)},
                      {"cases", g.cases},
                      {"probes", g.probes},
                      {"conforms", g.Conforms()},
                      {"notProbed", g.notProbed.empty() ? nullptr : nlohmann::ordered_json(g.notProbed)},
                      {"kinds", kinds}});
  }
  nlohmann::ordered_json known = nlohmann::ordered_json::array();
  for (const TKnownFailure& f : report.knownFailures)
    known.push_back({{"line", f.line},
                     {"operation", f.operation},
                     {"width", f.width},
                     {"kind", f.kind},
                     {"status", KnownStatus(f)}});
  // With a case directory the edge and random settings did not choose the cases, so edges is
  // written as false and count as 0, whatever the settings hold. Seed and shard are written as
  // they stand.
  nlohmann::ordered_json settings = {{"edges", s.edges && s.casesDir.empty()},
                                     {"count", s.casesDir.empty() ? s.count : 0},
                                     {"seed", s.seed},
                                     {"shard", std::to_string(s.shard.index) + "/" + std::to_string(s.shard.of)},
                                     {"casesDir", s.casesDir.empty() ? nullptr : nlohmann::ordered_json(s.casesDir)}};
  nlohmann::ordered_json notProbed = nlohmann::ordered_json::array();
  for (const TUnitNotProbed& part : report.notProbed)
    notProbed.push_back({{"part", part.part}, {"reason", part.reason}});
  return {{"command", "unit"},
          {"settings", settings},
          {"cpu",
           {{"vendor", report.cpu.vendor},
            {"brand", report.cpu.brand},
            {"sse", report.cpu.sse},
            {"sse3", report.cpu.sse3}}},
          {"notProbed", notProbed},
          {"conforms", report.Conforms()},
          {"probes", TotalProbes(report)},
          {"seconds", report.seconds},
          {"groups", groups},
          {"knownFailures", known}};
}

std::string UnitReportJUnit(const TUnitReport& report) {
  std::vector<TJUnitSuite> suites;
  for (const TUnitGroup& g : report.groups) {
    std::string suiteName = "unit " + std::string(X87OperationName(g.operation));
    // Only the last suite is compared, so the widths of one operation share a suite when their
    // groups follow each other; an operation that came back later would open a second suite of the
    // same name.
    if (suites.empty() || suites.back().Name != suiteName) suites.push_back({suiteName, {}});
    for (const TUnitControlResult& control : g.controls) {
      // A control word without probes is left out, unless the whole group was not probed: then
      // each of its control words appears as skipped, with the reason.
      if (control.probes == 0 && g.notProbed.empty()) continue;
      TJUnitCase test;
      test.Seconds = control.seconds;
      test.ClassName =
          "roundbench.unit." + std::string(X87OperationName(g.operation)) + "." + std::string(RoundWidthName(g.width));
      test.Name = ControlName(control);
      const auto [unknown, known] = ControlKinds(g, control);
      if (!g.notProbed.empty()) {
        test.Outcome = TJUnitCase::TOutcome::Skipped;
        test.Message = "not probed: " + g.notProbed;
      } else if (!unknown.empty()) {
        // One unknown kind fails the test even beside known ones, and only the unknown are named.
        // The count of disagreeing probes, however, covers both.
        test.Outcome = TJUnitCase::TOutcome::Failed;
        test.Message = std::to_string(control.disagreements) + " of " + std::to_string(control.probes) +
                       " probes disagree: " + unknown;
        if (control.first) test.Detail = CaseText(*control.first);
      } else if (!known.empty()) {
        // Reached only when all kinds shown are known; a control word with no kinds keeps the
        // outcome a new test case starts with.
        test.Outcome = TJUnitCase::TOutcome::Skipped;
        test.Message = "known failures: " + known;
      }
      suites.back().Cases.push_back(std::move(test));
    }
  }
  return JUnitXml(suites);
}

std::string UnitReportTap(const TUnitReport& report, const std::vector<std::string>& more) {
  std::vector<std::string> points;
  for (const TUnitGroup& g : report.groups)
    for (const TUnitControlResult& control : g.controls) {
      // The same filter as in the JUnit view, which keeps the points in step with its test cases.
      if (control.probes == 0 && g.notProbed.empty()) continue;
      const std::string name = GroupName(g) + " " + ControlName(control);
      if (!g.notProbed.empty()) {
        // %N holds the place of the number, which is settled only once all points are collected.
        points.push_back("ok %N - " + name + " # SKIP not probed: " + g.notProbed);
        continue;
      }
      const auto [unknown, known] = ControlKinds(g, control);
      if (unknown.empty() && known.empty()) {
        points.push_back("ok %N - " + name);
        continue;
      }
      std::string point = "not ok %N - " + name;
      if (unknown.empty()) point += " # TODO known failures: " + known;
      point += "\n  ---\n  message: " +
               YamlText(std::to_string(control.disagreements) + " of " + std::to_string(control.probes) +
                        " probes disagree: " + (unknown.empty() ? known : unknown)) +
               "\n";
      if (control.first) point += "  first: " + YamlText(CaseText(*control.first)) + "\n";
      // No newline after the closing mark, because the last loop adds one to each point.
      point += "  ...";
      points.push_back(point);
    }
  for (const TKnownFailure& f : report.knownFailures) {
    // An entry whose operation and width were not checked says nothing about being fixed, so it
    // gets no point.
    if (!f.checked || f.occurred) continue;
    const std::string name = "known failure of line " + std::to_string(f.line) + " (" + f.operation + " " + f.width +
                             " " + f.kind + ") no longer occurs";
    points.push_back("not ok %N - " + name + (report.settings.failOnFixed ? "" : " # TODO fixed"));
  }
  points.insert(points.end(), more.begin(), more.end());
  // The plan line must count the caller's points too, so it is written after they are appended.
  std::string out = "TAP version 13\n1.." + std::to_string(points.size()) + "\n";
  for (std::size_t i = 0; i < points.size(); ++i) {
    std::string& point = points[i];
    // Only the first %N is replaced, so the same characters later in a name or message survive.
    // Each point must contain one: without it find gives npos and replace throws
    // std::out_of_range.
    point.replace(point.find("%N"), 2, std::to_string(i + 1));
    out += point + "\n";
  }
  return out;
}
