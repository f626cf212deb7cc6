/*
 * Probes x87 operations on a register stack that is empty or full and judges what they leave
 * behind. Each run fills a fresh probe, compares the destination bytes, status word, TOP, tags,
 * registers and MXCSR with a computed expectation, and gathers the differences as kind bits and
 * text in a note. The note and a description of the case then go to one tally, which updates the
 * group and the caller's per-kind counts and first cases. The unmasked runs expect a SIGFPE
 * instead and take their state from the signal frame, so the SIGFPE handler must already be
 * installed.
 */
#include "harness/unit/unit_stack_run.h"

#include <cstring>

#include "core/text_format.h"
#include "harness/unit/unit_judging.h"
#include "harness/unit/unit_system.h"

namespace {

constexpr std::uint16_t StackFaultFlag = 0x0040, ExceptionSummary = 0x0080, Busy = 0x8000;
// Every flag of the status word the operation may touch: IE, DE, ZE, OE, UE, PE, SF, ES, C1.
constexpr std::uint16_t StatusFlags = 0x00FF | X87C1;
// Also the physical number of the register that is ST(0) before the operation: 5, just below the
// sentinels in 6 and 7.
constexpr unsigned EmptyTop = ProbeTopAfterLoad;  // FLDZ, FFREE ST(0) above the sentinels

// What an operation on an empty ST(0) must leave, with the invalid operation masked: a stack
// underflow, IE and SF set and C1 clear; a store writes the integer indefinite (and FISTP pops
// the empty register), FRNDINT puts the real indefinite in ST(0).
struct TEmptyExpectation {
  // The integer indefinite, sign-extended to 64 bits, or 0 where no integer is stored.
  std::int64_t stored;
  unsigned top;
  std::uint16_t tags;  // the full tag word
  // Indexed from the new TOP, so entry i is ST(i) after the operation; only the first depth
  // entries count.
  TExtendedBits registers[3];
  unsigned depth;
};

// Builds the state to expect after a masked underflow. For a 16-bit FISTP that is -(1 << 15) =
// -32768 stored, TOP 6, tags 0x0FFF and two registers, -e and pi; for a 16-bit FIST TOP stays 5
// and the depth is 3.
TEmptyExpectation ExpectMasked(TX87Operation operation) {
  const unsigned bits = StoreBits(operation);
  const bool frndint = operation == TX87Operation::Frndint;
  TEmptyExpectation e{};
  e.stored = bits ? -(std::int64_t{1} << (bits - 1)) : 0;
  e.top = PopsStack(operation) ? EmptyTop + 1 : EmptyTop;
  // The sentinels in physical registers 6 (-e) and 7 (pi), valid; FRNDINT's indefinite in 5.
  e.tags = 0x0FFF;
  // Register 5 owns tag bits 10 and 11. They go from 3 (empty) to the indefinite's tag; with 2
  // (special) there, 0x0FFF becomes 0x0BFF.
  if (frndint) e.tags = static_cast<std::uint16_t>((e.tags & ~(3u << 10)) | (X87Tag(RealIndefinite) << 10));
  // Without a pop ST(0) is still register 5. FIST leaves it empty, so its zero entry only keeps
  // the sentinels at ST(1) and ST(2) and is never compared.
  if (e.top == EmptyTop) e.registers[e.depth++] = frndint ? RealIndefinite : TExtendedBits{};
  e.registers[e.depth++] = X87ProbeSentinels[1];
  e.registers[e.depth++] = X87ProbeSentinels[0];
  return e;
}

// Fills in the fields that underflow and overflow cases share; the callers add operand,
// expectation and observation.
TUnitCase EmptyCase(const TUnitGroup& group, std::uint16_t cw, std::uint32_t mxcsr, const char* source) {
  TUnitCase c;
  c.operation = group.operation;
  c.width = group.width;
  c.controlWord = cw;
  c.mxcsr = mxcsr;
  c.source = source;
  return c;
}

// Tallies one probe. A probe with several kinds is one disagreement of its control word but counts
// once under each kind: kinds 0b101 adds 1 to disagreements and 1 each to counts[0] and counts[2].
// First cases already present are kept, so calls made earlier decide which case is reported.
void Count(TUnitGroup& group, std::size_t control, std::uint32_t kinds, const TUnitCase& c,
           std::array<std::uint64_t, UnitKindCount>& counts,
           std::array<std::optional<TUnitCase>, UnitKindCount>& firsts) {
  TUnitControlResult& result = group.controls[control];
  ++result.probes;
  ++group.probes;
  if (kinds == 0) return;
  ++result.disagreements;
  result.kinds |= kinds;
  if (!result.first) result.first = c;
  for (std::size_t k = 0; k < UnitKindCount; ++k) {
    if (!(kinds >> k & 1)) continue;
    ++counts[k];
    if (!firsts[k]) firsts[k] = c;
  }
}

// Reads the destination as a signed integer of the given width. The flag written covers the whole
// buffer, including bytes beside the operand, and is set even when bits is 0; it cannot see a
// store that happens to write the guard value.
std::int64_t StoredValue(const TX87Probe& probe, unsigned bits, bool& written) {
  written = false;
  for (std::size_t i = 0; i < sizeof probe.destination; ++i) written |= probe.destination[i] != ProbeGuard;
  // Leaves before the shifts below, which would be by 64 and undefined.
  if (bits == 0) return 0;
  std::uint64_t raw = 0;
  std::memcpy(&raw, probe.destination + ProbeDestinationOffset, bits / 8);
  // Moves the operand's sign bit to bit 63 and back down: 16-bit 0x8000 becomes -32768.
  return static_cast<std::int64_t>(raw << (64 - bits)) >> (64 - bits);
}

}  // namespace

// Makes the masked runs first, then four unmasked ones, one for each rounding mode. Call it inside
// WithSigfpeCaught, because the unmasked runs rely on its handler.
void RunEmptyStackCases(TUnitGroup& group, bool sse, std::array<std::uint64_t, UnitKindCount>& counts,
                        std::array<std::optional<TUnitCase>, UnitKindCount>& firsts) {
  const TX87ProbeFunction function = EmptyProbeFunction(group.operation);
  const unsigned bits = StoreBits(group.operation);
  const bool frndint = group.operation == TX87Operation::Frndint;
  const bool bcd = StoresBcd(group.operation);
  // The bytes the operation stores: the integer, or FBSTP's ten.
  const std::size_t size = bcd ? 10 : bits / 8;
  const TEmptyExpectation e = ExpectMasked(group.operation);
  // Masked, under the twelve control words.
  for (unsigned p : UnitPrecisions)
    for (unsigned rounding = 0; rounding < 4; ++rounding) {
      const std::uint16_t cw = UnitControlWord(p, rounding);
      const std::uint32_t mxcsr = sse ? UnitMxcsr(rounding, p) : 0;
      TX87Probe probe{};
      RunProbe(probe, function, {}, cw, mxcsr, 0);
      TUnitNotes note;
      const std::uint16_t sw = probe.statusWord;
      bool written = false;
      const std::int64_t stored = StoredValue(probe, bits, written);
      bool outside = false;
      // With size 0, as for FRNDINT, both bounds meet and every byte of the buffer must still hold
      // the guard.
      for (std::size_t i = 0; i < sizeof probe.destination; ++i)
        outside |=
            (i < ProbeDestinationOffset || i >= ProbeDestinationOffset + size) && probe.destination[i] != ProbeGuard;
      if (outside) note(TUnitKind::Memory, "bytes beside the destination written");
      if (bits && stored != e.stored)
        note(TUnitKind::Indefinite, "stored " + HexText(static_cast<std::uint64_t>(stored), 16));
      // FBSTP's ten bytes are split like an extended value, eight low and two high, so that
      // SameBits can compare them.
      TExtendedBits bcdStored{};
      std::memcpy(&bcdStored.significand, probe.destination + ProbeDestinationOffset, 8);
      std::memcpy(&bcdStored.signExponent, probe.destination + ProbeDestinationOffset + 8, 2);
      if (bcd && !SameBits(bcdStored, BcdIndefinite))
        note(TUnitKind::Indefinite, "stored " + UnitExtendedText(bcdStored) + ", expected the BCD indefinite");
      if (frndint && !SameBits(ProbeRegister(probe, 0), RealIndefinite))
        note(TUnitKind::Indefinite,
             "ST(0) " + UnitExtendedText(ProbeRegister(probe, 0)) + ", expected the real indefinite");
      // Sets the kind bit directly and adds no text, unlike the unmasked runs below.
      if (!(sw & X87Invalid)) note.kinds |= UnitKindBit(TUnitKind::MissingInvalid);
      if (!(sw & StackFaultFlag)) note(TUnitKind::StackFault, "SF not set on the stack underflow");
      if (sw & X87C1) note(TUnitKind::C1, "C1 set on a stack underflow");
      // Removing IE, SF and C1, which have their own checks, leaves 0x00BE: DE, ZE, OE, UE, PE and
      // ES. C0, C2 and C3 are not judged.
      if (sw & (StatusFlags & ~(X87Invalid | StackFaultFlag | X87C1)))
        note(TUnitKind::SpuriousFlag, "status word " + HexText(sw, 4));
      // TOP is bits 11 to 13. An underflow without a pop gives 0x2841 (IE, SF, TOP 5), and 0x2841
      // >> 11 & 7 is 5.
      const unsigned top = (sw >> 11) & 7;
      if (top != e.top) note(TUnitKind::StackTop, "TOP " + std::to_string(top) + ", expected " + std::to_string(e.top));
      std::uint16_t tags = 0;
      // In the 32-bit FNSAVE layout the tag word follows the control and status words, four bytes
      // each.
      std::memcpy(&tags, probe.state + 8, 2);
      if (tags != e.tags)
        note(TUnitKind::StackTags, "tag word " + HexText(tags, 4) + ", expected " + HexText(e.tags, 4));
      // The registers below (ST(0) of FIST is empty: its bits say nothing).
      for (unsigned i = !frndint && e.top == EmptyTop ? 1 : 0; i < e.depth; ++i) {
        if (i == 0 && frndint) continue;  // FRNDINT's result, judged above
        const TExtendedBits seen = ProbeRegister(probe, i);
        if (!SameBits(seen, e.registers[i]))
          note(TUnitKind::StackRegisters, "ST(" + std::to_string(i) + ") " + UnitExtendedText(seen) + ", expected " +
                                              UnitExtendedText(e.registers[i]));
      }
      // x87 operations leave MXCSR alone, so it must come back exactly as loaded.
      if (sse && probe.mxcsrAfter != probe.mxcsr)
        note(TUnitKind::Mxcsr, "MXCSR " + HexText(probe.mxcsrAfter, 4) + " after");
      TUnitCase c = EmptyCase(group, cw, mxcsr, "empty ST(0)");
      c.expected.stored = e.stored;
      // The BCD indefinite and the real indefinite are the same ten bytes, 0xFFFF above
      // 0xC000000000000000, so one constant serves both.
      c.expected.value = frndint || bcd ? RealIndefinite : TExtendedBits{};
      c.expected.flags = X87Invalid;
      c.observed.stored = stored;
      c.observed.value = bcd ? bcdStored : ProbeRegister(probe, 0);
      // SF is not among these flags; the whole status word is kept in the next field.
      c.observed.flags = sw & (X87Invalid | X87Denormal | X87Inexact | X87C1);
      c.statusWord = sw;
      c.detail = note.detail;
      Count(group, UnitControlIndex(p, rounding), note.kinds, c, counts, firsts);
    }
  // The invalid operation unmasked: nothing stored, nothing popped, SIGFPE with FPE_FLTINV at the
  // FWAIT, the handler's state with IE, SF, ES and B and the pointers at the operation.
  for (unsigned rounding = 0; rounding < 4; ++rounding) {
    const std::uint16_t cw = UnitControlWord(pcExtended, rounding, true);
    const std::uint32_t mxcsr = sse ? UnitMxcsr(rounding, 7) : 0;
    TX87Probe probe{};
    // Only prepares the probe: the call itself has to go through the catching function, which sets
    // the jump target.
    PrepareProbe(probe, {}, cw, mxcsr, 0);
    const TUnitSignal signal = RunProbeCatchingSigfpe(probe, function);
    TUnitNotes note;
    // A caught signal leaves the probe at its FWAIT, so the status word must come from the signal
    // frame; the probe's own is read only when no signal came.
    const std::uint16_t sw = signal.caught ? signal.state.statusWord : probe.statusWord;
    bool written = false;
    const std::int64_t stored = StoredValue(probe, bits, written);
    if (written) note(TUnitKind::UnmaskedStored, "the destination was written");
    const unsigned top = (sw >> 11) & 7;
    // Even FISTP must leave TOP at 5 here, since an unmasked fault suppresses the pop.
    if (top != EmptyTop)
      note(TUnitKind::UnmaskedPopped, "TOP " + std::to_string(top) + ", expected " + std::to_string(EmptyTop));
    // Only the first mismatch is noted: the code and the address mean nothing without a signal.
    if (!signal.caught)
      note(TUnitKind::UnmaskedSignal, "no SIGFPE");
    else if (signal.code != FpeInvalidCode)
      note(TUnitKind::UnmaskedSignal, "SIGFPE with si_code " + std::to_string(signal.code) + ", expected FPE_FLTINV");
    else if (signal.address != EmptyProbeWaitAddress(group.operation))
      note(TUnitKind::UnmaskedSignal, "SIGFPE elsewhere than at the FWAIT after the operation");
    if (!(sw & X87Invalid)) note(TUnitKind::MissingInvalid, "IE not set");
    if (!(sw & StackFaultFlag)) note(TUnitKind::StackFault, "SF not set on the stack underflow");
    if (signal.caught) {
      const TUnitHandlerState& s = signal.state;
      if ((s.statusWord & (ExceptionSummary | Busy)) != (ExceptionSummary | Busy))
        note(TUnitKind::UnmaskedState, "status word " + HexText(s.statusWord, 4) + " in the handler, without ES and B");
      // These tags have one bit per physical register, not per ST(i), so the bit to test is 1 << 5
      // = 0x20.
      if (s.tags & (1u << EmptyTop)) note(TUnitKind::UnmaskedRegister, "ST(0) no longer empty in the handler");
      const auto ip = reinterpret_cast<std::uintptr_t>(EmptyProbeOperationAddress(group.operation));
      if (s.instruction != ip)
        note(TUnitKind::UnmaskedState, "FIP " + HexText(s.instruction, 8) + ", expected " + HexText(ip, 8));
      const auto dp = reinterpret_cast<std::uintptr_t>(probe.destination + ProbeDestinationOffset);
      // FRNDINT has no memory operand, so size is 0 and the data pointer is not checked.
      if (size && s.data != dp)
        note(TUnitKind::UnmaskedState, "FDP " + HexText(s.data, 8) + ", expected " + HexText(dp, 8));
    }
    TUnitCase c = EmptyCase(group, cw, mxcsr, "empty ST(0), invalid operation unmasked");
    const std::uint64_t guards = 0xA5A5A5A5A5A5A5A5ull;
    // What an untouched destination reads as: for 16 bits the guards 0xA5A5 sign-extend to -23131.
    // The test of bits avoids a shift by 64.
    c.expected.stored = bits ? static_cast<std::int64_t>(guards << (64 - bits)) >> (64 - bits) : 0;
    c.expected.flags = X87Invalid;
    c.observed.stored = stored;
    c.observed.value = signal.caught ? signal.state.st[0] : ProbeRegister(probe, 0);
    c.observed.flags = sw & (X87Invalid | X87Denormal | X87Inexact | X87C1);
    c.statusWord = sw;
    c.detail = note.detail;
    // Counted in the slot of extended precision and this rounding mode, as there is no separate
    // slot for unmasked runs.
    Count(group, UnitControlIndex(pcExtended, rounding), note.kinds, c, counts, firsts);
  }
}

// Pushes onto eight occupied registers, so the load has no free one to go to. Every exception
// stays masked, hence no signal is expected and the results come straight from the probe.
void RunFullStackCases(TUnitGroup& group, bool sse, std::array<std::uint64_t, UnitKindCount>& counts,
                       std::array<std::optional<TUnitCase>, UnitKindCount>& firsts) {
  const TX87ProbeFunction function = FullProbeFunction(group.operation, group.width);
  // 1.0 of the width: the value plays no part, the register it would go to holds one.
  const TCaseOperand one = LoadsInteger(group.operation)          ? TCaseOperand{1, 0}
                           : group.width == TSweepWidth::Extended ? TCaseOperand{0x8000000000000000, 0x3FFF}
                           : group.width == TSweepWidth::Double   ? TCaseOperand{0x3FF0000000000000, 0}
                                                                  : TCaseOperand{0x3F800000, 0};
  // TOP 7 after the push from 0: the indefinite in physical register 7 (where pi was), the six
  // zeros in 0 to 5, -e in 6.
  constexpr unsigned FullTop = 7;
  // Two bits per register, register 7 on top: 10 (special) for the indefinite, 00 (valid) for -e,
  // then six times 01 (zero), which makes 0x8555.
  constexpr std::uint16_t FullTags = 0x8555;
  // Indexed by ST(i), which is physical register (7 + i) & 7: ST(1) to ST(6) are the zeros in 0 to
  // 5, and ST(7) is -e in 6.
  TExtendedBits registers[8] = {RealIndefinite};
  registers[7] = X87ProbeSentinels[1];
  for (unsigned p : UnitPrecisions)
    for (unsigned rounding = 0; rounding < 4; ++rounding) {
      const std::uint16_t cw = UnitControlWord(p, rounding);
      const std::uint32_t mxcsr = sse ? UnitMxcsr(rounding, p) : 0;
      TX87Probe probe{};
      RunProbe(probe, function, one, cw, mxcsr, 0);
      TUnitNotes note;
      const std::uint16_t sw = probe.statusWord;
      if (!SameBits(ProbeRegister(probe, 0), RealIndefinite))
        note(TUnitKind::Indefinite,
             "ST(0) " + UnitExtendedText(ProbeRegister(probe, 0)) + ", expected the real indefinite");
      if (!(sw & X87Invalid)) note.kinds |= UnitKindBit(TUnitKind::MissingInvalid);
      if (!(sw & StackFaultFlag)) note(TUnitKind::StackFault, "SF not set on the stack overflow");
      // C1 tells the two stack faults apart: set for an overflow, clear for an underflow.
      if (!(sw & X87C1)) note(TUnitKind::C1, "C1 clear on a stack overflow");
      if (sw & (StatusFlags & ~(X87Invalid | StackFaultFlag | X87C1)))
        note(TUnitKind::SpuriousFlag, "status word " + HexText(sw, 4));
      // The expected word is 0x3A41, which is TOP 7 (0x3800), C1 (0x0200), SF and IE.
      const unsigned top = (sw >> 11) & 7;
      if (top != FullTop)
        note(TUnitKind::StackTop, "TOP " + std::to_string(top) + ", expected " + std::to_string(FullTop));
      std::uint16_t tags = 0;
      std::memcpy(&tags, probe.state + 8, 2);
      if (tags != FullTags)
        note(TUnitKind::StackTags, "tag word " + HexText(tags, 4) + ", expected " + HexText(FullTags, 4));
      // Starts at 1 because ST(0) was judged above as the indefinite.
      for (unsigned i = 1; i < 8; ++i) {
        const TExtendedBits seen = ProbeRegister(probe, i);
        if (!SameBits(seen, registers[i]))
          note(TUnitKind::StackRegisters, "ST(" + std::to_string(i) + ") " + UnitExtendedText(seen) + ", expected " +
                                              UnitExtendedText(registers[i]));
      }
      if (sse && probe.mxcsrAfter != probe.mxcsr)
        note(TUnitKind::Mxcsr, "MXCSR " + HexText(probe.mxcsrAfter, 4) + " after");
      TUnitCase c = EmptyCase(group, cw, mxcsr, "onto a full stack");
      c.operand = one;
      c.expected.value = RealIndefinite;
      c.expected.flags = X87Invalid | X87C1;
      c.observed.value = ProbeRegister(probe, 0);
      c.observed.flags = sw & (X87Invalid | X87Denormal | X87Inexact | X87C1);
      c.statusWord = sw;
      c.detail = note.detail;
      Count(group, UnitControlIndex(p, rounding), note.kinds, c, counts, firsts);
    }
}
