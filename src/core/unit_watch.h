// The x87 state that the checked sweeps compare after every call of a routine from outside the
// program: the control word as loaded when the run started, the register stack's top as it was
// then (the stack is empty at every call, so a routine that pushes or pops more than it should
// moves it), and no unmasked exception pending. Only no-wait stores (FNSTCW, FNSTSW) read it,
// so a call costs a few instructions more and a pending exception is not raised by the check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Shared with unit_watch.inc, which documents the offsets.
struct TUnitWatch {
  std::uint16_t controlWord;      // loaded when the run started
  std::uint16_t statusWord;       // at the start; its TOP field is compared
  std::uint16_t seenControlWord;  // right after the last call checked
  std::uint16_t seenStatusWord;
};

// The same check around a stretch of calls made elsewhere (a timed trial): StartUnitWatch before
// it, UnitChangedSince after it, which fills in the words seen and is true when the control word
// or the register stack's top differs from the start's or an unmasked exception is pending.
TUnitWatch StartUnitWatch();
bool UnitChangedSince(TUnitWatch& watch);

// The words in force when the SIGFPE handler caught a fault (RecordedFaultControlWord and
// RecordedFaultStatusWord).
struct TFaultWords {
  std::uint16_t controlWord;
  std::uint16_t statusWord;
};

// What the routine changed, for "<label>: <text>": "the routine changed the x87 control word
// from 0x1332 to 0x1300", "the routine left 1 value on the x87 register stack", both joined by
// "and", or, when only an unmasked exception was left pending, the x87 fault's own message.
// When the SIGFPE handler caught a fault during the run, its masking of the exceptions is part of
// the word seen: the word in force at the fault is then taken for the routine's own, and the text
// starts with the fault: "Invalid floating point operation, and the routine left ...", or for a
// stack fault "the routine left values on the x87 register stack until it overflowed" (or "took
// values off the empty x87 register stack"), after which the stack's top tells nothing more.
std::string UnitChangeText(TUnitWatch watch, std::optional<TFaultWords> fault = std::nullopt);
