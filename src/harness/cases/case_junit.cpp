/*
 * Turns a case run's report into a JUnit suite, in the order of its entries. Each entry becomes
 * one test case, followed by a failed one for the x87 unit where that entry is the first to show
 * the fault at its width and control word. Whether the unit is faulty is asked of the whole report
 * before the loop, so it can turn an otherwise passing entry into a skipped one.
 */
#include "harness/cases/case_junit.h"

#include <set>

#include "core/verdict_text.h"
#include "core/width.h"
#include "harness/cases/case_views.h"

namespace {

// "validate --cases edges", "validate --cases random", "validate --cases-file NAME".
std::string SuiteName(const TCaseRunSettings& s) {
  return s.cases == "file" ? "validate --cases-file " + s.file : "validate --cases " + s.cases;
}

}  // namespace

TJUnitSuite CaseRunJUnit(const TCaseRunReport& report) {
  TJUnitSuite suite{SuiteName(report.settings), {}};
  std::set<std::pair<int, std::string>> unitShown;
  const bool unitFault = report.UnitFaulty();
  for (const TCaseRunEntry& e : report.entries) {
    const std::string width(RoundWidthName(e.width));
    const std::string control = ControlColumn(e.control);
    TJUnitCase c{"roundbench.cases." + width,
                 e.label + " under " + control,
                 e.result.seconds,
                 TJUnitCase::TOutcome::Passed,
                 {},
                 {}};
    const std::string detail = CaseDetailText(report.settings, e);
    std::string full = detail;
    for (const std::string& text : CaseFurtherDisagreementTexts(report.settings, e)) full += "\n" + text;
    // The order decides: an entry with an error is reported as such even if it also holds
    // disagreements, and a real failure is not hidden by a faulty unit.
    if (e.error) {
      c.Outcome = TJUnitCase::TOutcome::Error;
      c.Message = *e.error;
      c.Detail = full;
    } else if (!e.Passed()) {
      c.Outcome = TJUnitCase::TOutcome::Failed;
      c.Message = detail;
      c.Detail = full;
    } else if (unitFault) {
      // Agreeing with a faulty reference proves nothing: not a pass.
      c.Outcome = TJUnitCase::TOutcome::Skipped;
      c.Message = UntrustedVerdict;
      c.Detail = detail;
    }
    suite.Cases.push_back(std::move(c));
    // The unit's fault once per width and control word, as the lines show it.
    if (!e.result.UnitAgreed() && unitShown.insert({static_cast<int>(e.width), control}).second) {
      // The key is inserted only after UnitAgreed() was false, so an agreeing entry doesn't use it
      // up. The time is 0 because the entry's own case already carries the seconds.
      const std::string line = CaseUnitFaultText(e, report.settings.flagsAll);
      suite.Cases.push_back({"roundbench.cases." + width, "x87 unit (" + width + ") under " + control, 0,
                             TJUnitCase::TOutcome::Failed, line, line});
    }
  }
  return suite;
}
