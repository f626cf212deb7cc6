/*
 * Prints a finished case run's report, hands its errors to ReportError and reduces the whole to
 * one exit status.
 */
#include "cli/case_report.h"

#include <algorithm>
#include <iostream>

#include "cli/commands.h"
#include "cli/json_output.h"
#include "harness/cases/case_views.h"

int PrintCaseReport(const TCaseRunReport& report, bool json, std::ostream& out) {
  if (json)
    PrintJson(CaseReportJson(report), out);
  else
    for (const std::string& line : CaseReportLines(report)) out << line << '\n';
  out.flush();
  // After the lines, as validate reports the errors of its sweeps.
  for (const auto& e : report.entries)
    if (e.error) ReportError(e.label + ": " + *e.error);
  // A unit fault is tested first, so it decides the status even when an entry also holds an error;
  // an error in turn outranks a disagreement.
  if (report.UnitFaulty()) {
    ReportError(UnitFaultWarning());
    return ExitUnitFault;
  }
  if (std::ranges::any_of(report.entries, [](const TCaseRunEntry& e) { return e.error.has_value(); }))
    return ExitUnusable;
  return report.Passed() ? ExitPassed : ExitValidationFailed;
}
