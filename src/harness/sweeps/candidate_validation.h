// A candidate's validation as `validate` and the window run it: its width's verdict (the geometric
// sweep, then the integer sweep) under the control word loaded now. A routine from outside the
// program is checked after every call and runs in a child process of its own.
#pragma once

#include <optional>
#include <string>

#include "harness/routine.h"
#include "harness/sweeps/validation.h"

struct TCandidateValidation {
  std::optional<TWidthReport> report;  // none when the routine's child process gave none
  // An x87 fault during the sweeps, a change of the unit by a checked routine, or why its child
  // process gave no report. A validation with an error never passes.
  std::optional<std::string> error;

  bool Passed() const { return report && report->Passed() && !error; }
};

TCandidateValidation ValidateCandidate(const TRoutine& candidate);
