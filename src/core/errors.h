// Failures are reported as exceptions carrying the message the user sees.
#pragma once

#include <stdexcept>
#include <string>

class TWorkbenchError : public std::runtime_error {
 public:
  explicit TWorkbenchError(const std::string& message) : std::runtime_error(message) {}
};

// An x87 invalid-operation fault; the unit has been reinitialised before this is thrown.
class TX87FaultError : public TWorkbenchError {
 public:
  TX87FaultError() : TWorkbenchError("Invalid floating point operation") {}
};

// What a routine under test did that ends its runs: a fault or change of the unit, a crash, no
// end within its time limit. A finding about the routine, not about the
// input: benchmark records it as its target's data and goes on with the other targets; rank,
// with nothing to rank without it, ends with it.
class TRoutineFailure : public TWorkbenchError {
 public:
  using TWorkbenchError::TWorkbenchError;
};

// A routine from outside the program refused because its results disagree with the reference's:
// a finding of a failed validation, which is what the command's exit status says.
class TRoutineDisagreement : public TWorkbenchError {
 public:
  using TWorkbenchError::TWorkbenchError;
};
