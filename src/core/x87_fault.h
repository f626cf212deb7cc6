// Detection and recovery of x87 invalid-operation faults.
//
// The start-up control word leaves the invalid-operation exception unmasked. A candidate whose
// integer store fails leaves the exception pending without raising it; the next waiting x87
// instruction, wherever it is, then raises SIGFPE. Two mechanisms keep the program alive:
//  - RoundChecked reads the status word without waiting right after a candidate call and, on a
//    pending unmasked exception, reinitialises the unit and throws TX87FaultError;
//  - a SIGFPE handler catches faults that surface elsewhere (ReferenceRound's FWAIT among them),
//    lets the interrupted code resume and records the fault for RaiseRecordedX87Fault.
#pragma once

#include <cstdint>

#include "core/round_unit.h"

// Installs the SIGFPE handler. Call once, before the first x87 operation that may fault.
void InstallX87FaultHandler();

// Calls `candidate` with `value` and checks the status word at once. On a pending unmasked
// exception: StartupInitialise(), then throw TX87FaultError.
std::int64_t RoundChecked(TRoundExtendedFunction candidate, long double value);

// The control word in force when the handler last caught a fault, before it masked the
// exceptions: the word a routine had loaded, when the fault came from inside it.
std::uint16_t RecordedFaultControlWord();
// The status word at that fault: its SF and C1 bits tell a stack overflow or underflow.
std::uint16_t RecordedFaultStatusWord();

// True when the SIGFPE handler has recorded a fault since the last call; clears the record.
bool TakeRecordedX87Fault();

// When a fault has been recorded: StartupInitialise(), then throw TX87FaultError.
void RaiseRecordedX87Fault();
