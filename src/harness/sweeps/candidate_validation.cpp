/*
 * Installs the candidate and sweeps its width inside RunChecked, then joins the report with the
 * fault taken after the sweeps.
 */
#include "harness/sweeps/candidate_validation.h"

#include "harness/isolation/checked_fault.h"
#include "harness/isolation/checked_run.h"

TCandidateValidation ValidateCandidate(const TRoutine& candidate) {
  struct TOutcome {
    TWidthReport report;
    TCheckedFault fault;
  };
  const TIsolated<TOutcome> run = RunChecked<TOutcome>(candidate, [&candidate](TCallCheck check) {
    InstallCandidate(candidate);
    const TWidthReport report = ValidateWidth(candidate.Width(), check);
    return TOutcome{report, TakeCheckedFault()};
  });
  if (!run.result) return {std::nullopt, run.failure};
  const TWidthReport& report = run.result->report;
  // The integer sweep's unit change is used if it has one; otherwise the geometric sweep's, which
  // may be empty.
  const TSweepReport& stopped = report.integers && report.integers->unitChange ? *report.integers : report.geometric;
  return {report, CheckedError(stopped.unitChange, run.result->fault)};
}
