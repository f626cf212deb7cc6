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
