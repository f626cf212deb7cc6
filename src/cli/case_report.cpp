#include "cli/case_report.h"

#include <iostream>
#include <set>

#include "cli/commands.h"
#include "cli/json_output.h"
#include "core/report_line.h"

int PrintCaseReport(const TCaseRunReport& report, bool json, std::ostream& out) {
  bool passed = true, unitFault = false, errors = false;
  for (const auto& e : report.entries) {
    passed &= e.Passed();
    unitFault |= !e.result.UnitAgreed();
    errors |= e.error.has_value();
  }
  if (json) {
    PrintJson(CaseReportJson(report), out);
  } else {
    // The unit's fault once per width and control word: every candidate of that width met it.
    std::set<std::pair<int, std::string>> unitShown;
    for (const auto& e : report.entries) {
      if (report.matrix) out << ControlColumn(e.control) << '\t';
      out << ReportLine(e.label, RunVerdictText(e.Passed(), unitFault)) << '\n' << CaseDetailLine(report, e) << '\n';
      if (!e.result.UnitAgreed() && unitShown.insert({static_cast<int>(e.width), ControlColumn(e.control)}).second)
        out << CaseUnitFaultLine(e, report.settings.flagsAll) << '\n';
      // After the lines, as validate reports the errors of its sweeps.
      if (e.error) ReportError(e.label + ": " + *e.error);
    }
    out.flush();
  }
  if (json)
    for (const auto& e : report.entries)
      if (e.error) ReportError(e.label + ": " + *e.error);
  if (unitFault) {
    ReportError(UnitFaultWarning());
    return ExitUnitFault;
  }
  if (errors) return ExitUnusable;
  return passed ? ExitPassed : ExitValidationFailed;
}

