/*
 * Turns an exhaustive run's record into a JUnit suite, entry by entry and mode by mode. An entry
 * without a result becomes a single error case; otherwise each mode yields a case, followed by a
 * separate failed case for the x87 unit if a fault under that mode has not been shown yet.
 */
#include "harness/exhaustive/exhaustive_junit.h"

#include "core/control_settings.h"
#include "core/verdict_text.h"
#include "harness/exhaustive/exhaustive_views.h"

namespace {

constexpr const char* ClassName = "roundbench.exhaustive.single";

}  // namespace

TJUnitSuite ExhaustiveRunJUnit(const TExhaustiveRun& run) {
  TJUnitSuite suite{"validate --exhaustive", {}};
  // Indexed by a mode's position and kept across entries, so a fault met under several candidates
  // is reported once per mode.
  std::array<bool, 4> unitShown{};
  for (const TExhaustiveEntry& entry : run.entries) {
    if (!entry.result) {
      suite.Cases.push_back({ClassName, entry.label, 0, TJUnitCase::TOutcome::Error, entry.error.value_or("no result"),
                             entry.error.value_or("no result")});
      continue;
    }
    for (std::size_t m = 0; m < entry.result->modes.size(); ++m) {
      const TExhaustiveModeResult& mode = entry.result->modes[m];
      const std::string rounding = RoundingName(mode.rounding);
      const std::string line = ExhaustiveModeText(mode);
      TJUnitCase c{ClassName, entry.label + " under " + rounding, mode.seconds, TJUnitCase::TOutcome::Passed, {}, {}};
      // An error outranks a disagreement, which outranks a faulty unit. UnitFaulty looks at the
      // whole run, so a mode that agreed is skipped even when the fault turned up under another
      // candidate.
      if (entry.error) {
        c.Outcome = TJUnitCase::TOutcome::Error;
        c.Message = *entry.error;
        c.Detail = line;
      } else if (mode.disagreements != 0) {
        c.Outcome = TJUnitCase::TOutcome::Failed;
        c.Message = c.Detail = line;
      } else if (run.UnitFaulty()) {
        // Agreeing with a faulty reference proves nothing: not a pass.
        c.Outcome = TJUnitCase::TOutcome::Skipped;
        c.Message = UntrustedVerdict;
        c.Detail = line;
      }
      suite.Cases.push_back(std::move(c));
      if (mode.firstUnitFault && !unitShown[m]) {
        unitShown[m] = true;
        const std::string text = ExhaustiveUnitFaultText(mode, entry.unitMachine);
        suite.Cases.push_back({ClassName, "x87 unit under " + rounding, 0, TJUnitCase::TOutcome::Failed, text, text});
      }
    }
  }
  return suite;
}
