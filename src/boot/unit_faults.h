// The faults the image catches where the check expected none: a #UD, #GP or any other exception
// raised inside a group's probes (an instruction the emulator does not know, a fault it raises
// wrongly) ends that group's run, never the image; each is kept for the group's report line.
#pragma once

#include <string>
#include <vector>

#include "boot/interrupts.h"
#include "core/x87_operation_model.h"
#include "core/width.h"
#include "harness/unit/x87_probe.h"

struct TUnitFault {
  TX87Operation operation;
  TSweepWidth width;
  std::string what;  // "crashed (#UD at 0x00104A30)"
};

// The group whose probe raised it, found by the probe's function.
void NoteUnitFault(const TCaughtFault& fault, TX87ProbeFunction function);
void NoteUnitFault(const TCaughtFault& fault, TX87Operation operation, TSweepWidth width);
// What was noted, each group once, its first fault.
const std::vector<TUnitFault>& UnitFaults();
