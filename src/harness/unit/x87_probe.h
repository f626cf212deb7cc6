// One x87 operation run in a known unit state and read back whole (assembly in x87_probe.S), for
// the unit check: FLD of the operand, then one of FIST m16/m32, FISTP m16/m32/m64, FISTTP
// m16/m32/m64, FRNDINT or nothing (the load alone), under a given control word, with MXCSR set as given, optionally
// with exception flags left set from before, the destination surrounded by guard bytes; then the status word, MXCSR and
// the whole x87 state (FNSAVE) are taken.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/width.h"
#include "core/x87_operation_model.h"

// The block a probe reads and fills. The same layout on x86-64 and i386 (fixed-size fields only).
struct TX87Probe {
  // In.
  std::uint16_t controlWord;  // loaded (FLDCW, or FLDENV with the stale flags) just before the load
  std::uint16_t staleFlags;   // status flags set before the load (FLDENV), 0 for a clean status word
  std::uint32_t mxcsr;        // loaded (LDMXCSR) before the load
  std::uint8_t operand[16];   // the bits FLD reads: 4 bytes (m32), 8 (m64) or 10 (m80)
  // The caller fills it with guard bytes; the store writes at ProbeDestinationOffset.
  std::uint8_t destination[32];
  // Out.
  std::uint16_t statusWord;        // FNSTSW right after the operation
  std::uint16_t savedControlWord;  // the caller's control word and MXCSR, loaded again at the end
  std::uint32_t mxcsrAfter;        // STMXCSR after the operation
  std::uint32_t savedMxcsr;
  std::uint32_t options;  // in: ProbeUsesSse, or 0 on a CPU without SSE (MXCSR left alone)
  // FNSAVE after the operation (32-bit protected-mode layout): control word at 0, status word at
  // 4, full tag word at 8, ST(0) ... ST(7) in stack order from 28, 10 bytes each.
  std::uint8_t state[108];
};
static_assert(offsetof(TX87Probe, destination) == 24 && offsetof(TX87Probe, statusWord) == 56 &&
              offsetof(TX87Probe, savedControlWord) == 58 && offsetof(TX87Probe, mxcsrAfter) == 60 &&
              offsetof(TX87Probe, savedMxcsr) == 64 && offsetof(TX87Probe, options) == 68 &&
              offsetof(TX87Probe, state) == 72);

inline constexpr std::size_t ProbeDestinationOffset = 8;
// The probes set and read MXCSR only with this option: STMXCSR and LDMXCSR need SSE.
inline constexpr std::uint32_t ProbeUsesSse = 1;

// Before the operand the probe reinitialises the unit (FNINIT: the caller must hold nothing on
// the x87 stack) and pushes two sentinel values, so the stack holds (sentinel 1, sentinel 2,
// operand) with TOP = 5: FIST and FRNDINT leave TOP at 5, FISTP and FISTTP at 6.
inline constexpr unsigned ProbeTopAfterLoad = 5;
extern "C" const TExtendedBits X87ProbeSentinels[2];  // pushed in this order

using TX87ProbeFunction = void (*)(TX87Probe*);
// The probe of one operation on operands of one width.
TX87ProbeFunction ProbeFunction(TSweepWidth width, TX87Operation operation);
// The address of the probe's waiting instruction (FWAIT) right after the operation, where an
// unmasked exception the operation left pending is delivered as SIGFPE.
const void* ProbeWaitAddress(TSweepWidth width, TX87Operation operation);
// The addresses of the probe's load (FLD of the operand) and of its operation: where the x87
// state's instruction pointer points after either raised an exception, and where the operation,
// itself a waiting instruction, takes a SIGFPE the load left pending.
const void* ProbeLoadAddress(TSweepWidth width, TX87Operation operation);
const void* ProbeOperationAddress(TSweepWidth width, TX87Operation operation);

// Many operands through one operation, for the random cases (the batch probes of x87_probe.S):
// the unit is set up once as for a probe, then each operand runs in turn with the flags cleared
// before it (in the stale-flags pass they stay set throughout), its outcome in a slot of its
// own; the state is read at the end. Each operand starts with TOP = 6, the sentinels below.
struct TX87BatchSlot {
  // Guard bytes from the caller, the store at 4 (up to 8 bytes), FIST's and FRNDINT's ST(0) at 16
  // (FSTPT, 10 bytes; the others leave guard bytes there), the status word after the operation
  // at 26.
  std::uint8_t bytes[32];
};
inline constexpr std::size_t BatchDestinationOffset = 4, BatchRegisterOffset = 16, BatchStatusOffset = 26;

struct TX87Batch {
  std::uint16_t controlWord;
  std::uint16_t staleFlags;
  std::uint32_t mxcsr;
  std::uint64_t operands;  // the address of the first operand, `stride` bytes to the next
  std::uint64_t slots;     // the address of the first of `count` slots
  std::uint32_t count;
  std::uint32_t stride;
  // Out, as for a probe.
  std::uint16_t savedControlWord;
  std::uint16_t reserved;
  std::uint32_t savedMxcsr;
  std::uint32_t mxcsrAfter;
  std::uint32_t options;  // in, as a probe's
  std::uint8_t state[108];
};
static_assert(offsetof(TX87Batch, operands) == 8 && offsetof(TX87Batch, slots) == 16 &&
              offsetof(TX87Batch, count) == 24 && offsetof(TX87Batch, savedControlWord) == 32 &&
              offsetof(TX87Batch, savedMxcsr) == 36 && offsetof(TX87Batch, mxcsrAfter) == 40 &&
              offsetof(TX87Batch, options) == 44 && offsetof(TX87Batch, state) == 48);

// The probe of an operation on an empty ST(0): the unit set up as for a probe (the sentinels in
// place), then FLDZ and FFREE ST(0) instead of the load, so that TOP is 5 and ST(0) an empty
// register (holding a zero a unit that ignores the tags would take); then the operation, read
// back as a probe is. The operand is not used.
TX87ProbeFunction EmptyProbeFunction(TX87Operation operation);
const void* EmptyProbeWaitAddress(TX87Operation operation);
const void* EmptyProbeOperationAddress(TX87Operation operation);

// The probe of the load (FLD of the width, or FILD or FBLD) onto a full stack: the sentinels and
// six zeros below it (TOP 0), so that it overflows; read back as a probe is.
TX87ProbeFunction FullProbeFunction(TX87Operation operation, TSweepWidth width);

using TX87BatchFunction = void (*)(TX87Batch*);
TX87BatchFunction BatchFunction(TSweepWidth width, TX87Operation operation);

extern "C" {
// Loads the caller's control word and MXCSR saved in the block: after a SIGFPE at the probe's
// FWAIT was left with siglongjmp, the unit is in whatever state the signal left.
void X87ProbeRestore(const TX87Probe* probe);
}
