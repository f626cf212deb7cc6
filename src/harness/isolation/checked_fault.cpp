/*
 * Turns a recorded x87 fault, raised as an exception and caught here, into plain values, from
 * which a checked run's error is chosen.
 */
#include "harness/isolation/checked_fault.h"

#include "core/errors.h"
#include "core/x87_fault.h"

std::optional<std::string> TakeX87Fault() {
  try {
    RaiseRecordedX87Fault();
  } catch (const TX87FaultError& fault) {
    return fault.what();
  }
  return std::nullopt;
}

TCheckedFault TakeCheckedFault() {
  // Copied before TakeX87Fault, which consumes the record and reinitialises the unit.
  const TFaultWords words{RecordedFaultControlWord(), RecordedFaultStatusWord()};
  return {TakeX87Fault().has_value(), words};
}

std::optional<std::string> CheckedError(const std::optional<TUnitWatch>& change, const TCheckedFault& fault) {
  // A change outranks a caught fault, whose words then only supplement its text.
  if (change) return UnitChangeText(*change, fault.caught ? std::optional(fault.words) : std::nullopt);
  if (fault.caught) return TX87FaultError().what();
  return std::nullopt;
}
