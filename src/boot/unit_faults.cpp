/*
 * Keeps the noted faults in one list, at most one for an operation and width, so a later fault of
 * the same pair is dropped.
 */
#include "boot/unit_faults.h"

#include <algorithm>

#include "core/text_format.h"
#include "harness/unit/unit_report.h"

namespace {

std::vector<TUnitFault> faults;

}  // namespace

void NoteUnitFault(const TCaughtFault& fault, TX87Operation operation, TSweepWidth width) {
  if (std::ranges::any_of(faults, [&](const TUnitFault& f) { return f.operation == operation && f.width == width; })) return;
  faults.push_back({operation, width, "crashed (" + InterruptName(fault.vector) + " at " + HexText(fault.eip, 8) + ")"});
}

// Searches for the operation and width whose probe is this function and notes the first match;
// without a match nothing is recorded.
void NoteUnitFault(const TCaughtFault& fault, TX87ProbeFunction function) {
  for (TX87Operation operation : AllX87Operations)
    for (TSweepWidth width : UnitWidths)
      if (ProbeFunction(width, operation) == function) return NoteUnitFault(fault, operation, width);
}

const std::vector<TUnitFault>& UnitFaults() { return faults; }
