// The x87 faults of a run, as the window's top-level handler takes them after a command, and the
// error of a checked run (a routine from outside the program).
#pragma once

#include <optional>
#include <string>

#include "core/unit_watch.h"

// A fault that the SIGFPE handler recorded since the last call: a routine left an unmasked
// exception pending and the handler masked every exception to let the run finish. The unit is
// reinitialised with the control word last applied, so the next run works under the chosen
// settings again. Returns the fault's message.
std::optional<std::string> TakeX87Fault();

// A fault during a checked run in a child process, as it travels back: whether the handler
// caught one, and the words in force then.
struct TCheckedFault {
  bool caught;
  TFaultWords words;
};
// TakeX87Fault's record, with the words.
TCheckedFault TakeCheckedFault();

// The error of a checked run, for "<label>: <error>": the change of the unit the run stopped at
// (UnitChangeText, with the fault's words when one was caught), the fault, or none.
std::optional<std::string> CheckedError(const std::optional<TUnitWatch>& change, const TCheckedFault& fault);
