// The judging of one probe: what the operation must leave (the model's outcome or a case file's,
// the loaded register, the flags left set before it) against what the probe read back, sorted
// into kinds. Also the batch probes' slots, judged only as right or not: a slot that is not goes
// through a single probe, which finds its kinds. No operating-system call here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/control_word.h"
#include "core/x87_operation_model.h"
#include "harness/cases/case_operand.h"
#include "harness/unit/unit_kinds.h"
#include "harness/unit/x87_probe.h"

// The three precisions of the check, extended first: the others are compared with it.
inline constexpr unsigned UnitPrecisions[3] = {pcExtended, pcDouble, pcSingle};
// The place of a control word among a group's twelve: by precision (in UnitPrecisions' order),
// then rounding.
std::size_t UnitControlIndex(unsigned precision, unsigned rounding);

// What the caller fills the destination and the slots with before a probe.
inline constexpr std::uint8_t ProbeGuard = 0xA5;
inline constexpr std::uint16_t AllExceptionFlags = 0x003F;

// What one probe must leave, beyond the outcome: the loaded register (the value FIST leaves and
// the tag it gets) and the flags left set before it.
struct TUnitExpectation {
  TX87Operation operation;
  TX87Outcome outcome;
  TExtendedBits loaded;
  std::uint16_t staleFlags;
  // Flags not judged here: DE of the load, which the load's own group judges (UnitLoadFlagsOnly).
  std::uint16_t unjudged = 0;
};

// The flags of the load that an operation after it does not answer for: DE, raised by FLD m32
// and m64 alone (none of the operations here raises DE on the normal value they are given).
std::uint16_t UnitLoadFlagsOnly(TX87Operation operation, const TLoadOutcome& loaded);

bool SameBits(TExtendedBits a, TExtendedBits b);
// "0x3FFF8000000000000000": sign and exponent, then the significand, as every report writes it.
std::string UnitExtendedText(TExtendedBits value);
// ST(stackIndex) in the state the probe saved.
TExtendedBits ProbeRegister(const TX87Probe& probe, unsigned stackIndex);

// Fills the probe's block for the operand under the control word and MXCSR, the flags `stale` left
// set before the load, the destination with guard bytes. An MXCSR of 0 (which UnitMxcsr never
// gives) stands for none: on a CPU without SSE the probe leaves MXCSR alone.
void PrepareProbe(TX87Probe& probe, const TCaseOperand& operand, std::uint16_t controlWord, std::uint32_t mxcsr,
                  std::uint16_t stale);
// Runs the probe on the operand under the control word and MXCSR, the flags `stale` left set
// before the load, the destination filled with guard bytes first.
void RunProbe(TX87Probe& probe, TX87ProbeFunction function, const TCaseOperand& operand, std::uint16_t controlWord,
              std::uint32_t mxcsr, std::uint16_t stale);

// What a probe shows, noted kind by kind: the kinds' bits, and what was seen, joined by "; ".
struct TUnitNotes {
  std::uint32_t kinds = 0;
  std::string detail;
  void operator()(TUnitKind kind, const std::string& what) {
    kinds |= UnitKindBit(kind);
    detail += (detail.empty() ? "" : "; ") + what;
  }
};

// The kinds one probe shows (UnitKindBit of each), `observed` filled in from the probe; `detail`,
// when given, says what differed for the kinds beyond value and flags.
std::uint32_t ProbeKinds(const TX87Probe& probe, const TUnitExpectation& expected, TX87Outcome& observed,
                         std::string* detail);

// The state after a batch: the two sentinels where they were, TOP 6, their tags alone, MXCSR as
// loaded.
bool BatchEndAsExpected(const TX87Batch& batch);
// A slot as the expectation says: value, flags, C1, TOP, the value FIST leaves, the guard bytes.
bool SlotAsExpected(const TX87BatchSlot& slot, const TUnitExpectation& expected);
// What a slot holds: the integer stored, FRNDINT's result, the flags.
TX87Outcome SlotOutcome(TX87Operation operation, const TX87BatchSlot& slot);
