/*
 * Compares what a probe read back with what the operation must leave. PrepareProbe fills the block
 * and its guard bytes, RunProbe also calls the probe, and ProbeKinds then sorts each difference
 * into a kind. SlotAsExpected makes the same comparison for one slot of a batch but stops at the
 * first difference, while BatchEndAsExpected judges the state left after the whole batch. Both
 * paths rest on the same rules: exception flags are sticky, C1 is not, and bytes outside the
 * result must still hold the guard value.
 */
#include "harness/unit/unit_judging.h"

#include <cstring>

#include "core/text_format.h"
#include "harness/cases/case_line.h"

namespace {

// ZE, OE, UE, and ES (the summary of unmasked exceptions, clear while every one is masked).
constexpr std::uint16_t OtherFlags = 0x0004 | 0x0008 | 0x0010 | 0x0080;
// Kept out of OtherFlags because ProbeKinds gives it a kind of its own.
constexpr std::uint16_t StackFault = 0x0040;

// FBSTP's ten bytes, held as an Extended's.
TExtendedBits ReadBcd(const std::uint8_t* bytes) {
  TExtendedBits value{};
  std::memcpy(&value.significand, bytes, 8);
  std::memcpy(&value.signExponent, bytes + 8, 2);
  return value;
}

void FillOperand(TX87Probe& probe, const TCaseOperand& operand) {
  std::memcpy(probe.operand, &operand.bits, 8);
  std::memcpy(probe.operand + 8, &operand.signExponent, 2);
}

}  // namespace

// `rounding` must be 0 to 3. Single precision with rounding 3 gives 2 * 4 + 3 = 11, the last of
// the twelve places; a precision that is neither of the first two counts as the third.
std::size_t UnitControlIndex(unsigned precision, unsigned rounding) {
  const std::size_t p = precision == UnitPrecisions[0] ? 0 : precision == UnitPrecisions[1] ? 1 : 2;
  return p * 4 + rounding;
}

// A load answers for its own DE, so nothing is excused there.
std::uint16_t UnitLoadFlagsOnly(TX87Operation operation, const TLoadOutcome& loaded) {
  return IsLoad(operation) ? 0 : static_cast<std::uint16_t>(loaded.flags & X87Denormal);
}

bool SameBits(TExtendedBits a, TExtendedBits b) {
  return a.significand == b.significand && a.signExponent == b.signExponent;
}

std::string UnitExtendedText(TExtendedBits v) {
  return OperandBitsText(TSweepWidth::Extended, {v.significand, v.signExponent});
}

// The saved state is a 28-byte environment followed by ten bytes for each register in stack order,
// so ST(1) has its significand at byte 38 and its sign and exponent at byte 46.
TExtendedBits ProbeRegister(const TX87Probe& probe, unsigned stackIndex) {
  TExtendedBits value{};
  std::memcpy(&value.significand, probe.state + 28 + 10 * stackIndex, 8);
  std::memcpy(&value.signExponent, probe.state + 36 + 10 * stackIndex, 2);
  return value;
}

// The guard bytes are laid down again for each run; bytes left by an earlier run would otherwise
// be taken for a stray write.
void PrepareProbe(TX87Probe& probe, const TCaseOperand& operand, std::uint16_t controlWord, std::uint32_t mxcsr,
                  std::uint16_t stale) {
  probe.controlWord = controlWord;
  probe.staleFlags = stale;
  probe.mxcsr = mxcsr;
  probe.options = mxcsr != 0 ? ProbeUsesSse : 0;
  FillOperand(probe, operand);
  std::memset(probe.destination, ProbeGuard, sizeof probe.destination);
}

void RunProbe(TX87Probe& probe, TX87ProbeFunction function, const TCaseOperand& operand, std::uint16_t controlWord,
              std::uint32_t mxcsr, std::uint16_t stale) {
  PrepareProbe(probe, operand, controlWord, mxcsr, stale);
  function(&probe);
}

std::uint32_t ProbeKinds(const TX87Probe& probe, const TUnitExpectation& e, TX87Outcome& observed,
                         std::string* detail) {
  std::uint32_t kinds = 0;
  // Sets the kind's bit and appends to `detail`, which is not cleared first, so the caller passes
  // an empty string to get this probe's text alone.
  const auto note = [&](TUnitKind kind, const std::string& what) {
    kinds |= UnitKindBit(kind);
    if (detail) *detail += (detail->empty() ? "" : "; ") + what;
  };
  const unsigned bits = StoreBits(e.operation);
  const bool pops = PopsStack(e.operation);
  const std::uint16_t sw = probe.statusWord;
  // Starts from the expected outcome, so the field this operation does not produce agrees with it;
  // the flags and the field it does produce are then overwritten.
  observed = e.outcome;
  observed.flags = sw & (X87Invalid | X87Denormal | X87Inexact | X87C1);
  // When the model expects IE, a wrong result is a wrong indefinite value and not a wrong
  // conversion.
  const bool indefinite = (e.outcome.flags & X87Invalid) != 0;
  std::size_t written = 0;
  if (bits != 0) {
    written = bits / 8;
    std::uint64_t raw = 0;
    std::memcpy(&raw, probe.destination + ProbeDestinationOffset, written);
    const unsigned unused = 64 - bits;
    // Sign-extends the stored integer: for a 16-bit 0x8000, `unused` is 48, and shifting up and
    // then arithmetically down gives -32768, the form the model's value has.
    observed.stored = static_cast<std::int64_t>(raw << unused) >> unused;
    if (observed.stored != e.outcome.stored)
      kinds |= UnitKindBit(indefinite ? TUnitKind::Indefinite : TUnitKind::Value);
  } else {
    observed.value =
        StoresBcd(e.operation) ? ReadBcd(probe.destination + ProbeDestinationOffset) : ProbeRegister(probe, 0);
    if (StoresBcd(e.operation)) written = 10;
    if (!SameBits(observed.value, e.outcome.value))
      kinds |= UnitKindBit(indefinite ? TUnitKind::Indefinite : TUnitKind::Value);
  }
  // With nothing written to memory, as for FRNDINT, the whole destination must still be guard
  // bytes. Only the first stray byte is reported, by its distance from the destination, negative
  // when it lies before it.
  for (std::size_t i = 0; i < sizeof probe.destination; ++i) {
    const bool inside = i >= ProbeDestinationOffset && i < ProbeDestinationOffset + written;
    if (!inside && probe.destination[i] != ProbeGuard) {
      note(TUnitKind::Memory, "byte " + std::to_string(static_cast<int>(i) - static_cast<int>(ProbeDestinationOffset)) +
                                  " from the destination written (" + HexText(probe.destination[i], 2) + ")");
      break;
    }
  }
  // Flags set beforehand stay set, so they are expected along with the operation's own.
  const std::uint16_t expectedFlags = static_cast<std::uint16_t>(
      (e.outcome.flags | (e.staleFlags & (X87Invalid | X87Denormal | X87Inexact))) & ~e.unjudged);
  const struct {
    std::uint16_t bit;
    TUnitKind missing, spurious;
  } flags[] = {{X87Invalid, TUnitKind::MissingInvalid, TUnitKind::SpuriousInvalid},
               {X87Denormal, TUnitKind::MissingDenormal, TUnitKind::SpuriousDenormal},
               {X87Inexact, TUnitKind::MissingInexact, TUnitKind::SpuriousInexact}};
  for (const auto& f : flags) {
    // An unjudged flag was removed from expectedFlags, so without this skip a set one would count
    // as spurious.
    if (e.unjudged & f.bit) continue;
    if ((expectedFlags & f.bit) && !(sw & f.bit)) kinds |= UnitKindBit(f.missing);
    if (!(expectedFlags & f.bit) && (sw & f.bit)) kinds |= UnitKindBit(f.spurious);
  }
  // Compared with the outcome alone, since each operation sets or clears C1 afresh and a stale
  // flag has no part in it.
  if ((sw & X87C1) != (e.outcome.flags & X87C1)) kinds |= UnitKindBit(TUnitKind::C1);
  // Stale ZE, OE and UE must survive: with 0x003F set before, 0x001C is expected here, and ES as
  // well would make it 0x009C, a spurious flag.
  const std::uint16_t staleOther = e.staleFlags & OtherFlags;
  if ((sw & OtherFlags) != staleOther) note(TUnitKind::SpuriousFlag, "status word " + HexText(sw, 4));
  if (sw & StackFault) note(TUnitKind::StackFault, "stack fault (SF) set");

  // The stack: sentinels, then the loaded value unless popped.
  const unsigned top = (sw >> 11) & 7;
  const unsigned expectedTop = pops ? ProbeTopAfterLoad + 1 : ProbeTopAfterLoad;
  if (top != expectedTop)
    note(TUnitKind::StackTop, "TOP " + std::to_string(top) + ", expected " + std::to_string(expectedTop));
  TExtendedBits stack[3];
  unsigned depth = 0;
  // With no integer stored and no pop, ST(0) is the operation's result; after FIST it is still the
  // loaded value.
  if (!pops) stack[depth++] = bits == 0 ? e.outcome.value : e.loaded;
  stack[depth++] = X87ProbeSentinels[1];
  stack[depth++] = X87ProbeSentinels[0];
  std::uint16_t expectedTags = 0xFFFF;
  // The tag word has two bits for each physical register, 3 meaning empty. After a pop TOP is 6,
  // the sentinels lie in registers 6 and 7 with tag 0, and the word is 0x0FFF. The tag of
  // FRNDINT's result is still expected here, although its value is skipped below.
  for (unsigned i = 0; i < depth; ++i) {
    const unsigned physical = (expectedTop + i) & 7;
    expectedTags =
        static_cast<std::uint16_t>((expectedTags & ~(3u << (2 * physical))) | (X87Tag(stack[i]) << (2 * physical)));
    // ST(0) of FRNDINT is its result, judged above.
    if (i == 0 && !pops && bits == 0) continue;
    const TExtendedBits seen = ProbeRegister(probe, i);
    if (!SameBits(seen, stack[i]))
      note(TUnitKind::StackRegisters,
           "ST(" + std::to_string(i) + ") " + UnitExtendedText(seen) + ", expected " + UnitExtendedText(stack[i]));
  }
  std::uint16_t tags = 0;
  std::memcpy(&tags, probe.state + 8, 2);
  if (tags != expectedTags)
    note(TUnitKind::StackTags, "tag word " + HexText(tags, 4) + ", expected " + HexText(expectedTags, 4));
  if ((probe.options & ProbeUsesSse) && probe.mxcsrAfter != probe.mxcsr)
    note(TUnitKind::Mxcsr, "MXCSR " + HexText(probe.mxcsrAfter, 4) + " after, " + HexText(probe.mxcsr, 4) + " before");
  return kinds;
}

bool BatchEndAsExpected(const TX87Batch& b) {
  // ProbeRegister reads a TX87Probe, so the batch's saved state is copied into one.
  TX87Probe view{};
  std::memcpy(view.state, b.state, sizeof view.state);
  std::uint16_t sw = 0, tags = 0;
  std::memcpy(&sw, b.state + 4, 2);
  std::memcpy(&tags, b.state + 8, 2);
  return ((sw >> 11) & 7) == ProbeTopAfterLoad + 1 && tags == 0x0FFF &&
         SameBits(ProbeRegister(view, 0), X87ProbeSentinels[1]) &&
         SameBits(ProbeRegister(view, 1), X87ProbeSentinels[0]) &&
         (!(b.options & ProbeUsesSse) || b.mxcsrAfter == b.mxcsr);
}

bool SlotAsExpected(const TX87BatchSlot& slot, const TUnitExpectation& e) {
  const std::uint16_t stale = e.staleFlags;
  const unsigned bits = StoreBits(e.operation);
  std::size_t width = bits / 8;
  std::uint16_t sw = 0;
  std::memcpy(&sw, slot.bytes + BatchStatusOffset, 2);
  const std::uint16_t judged =
      static_cast<std::uint16_t>((X87Invalid | X87Denormal | X87Inexact | X87C1) & ~e.unjudged);
  // C1 is in `judged` but not in the stale mask, so it must come from the outcome.
  const std::uint16_t flags = (e.outcome.flags | (stale & (X87Invalid | X87Denormal | X87Inexact))) & judged;
  const bool pops = PopsStack(e.operation);
  if ((sw & judged) != flags) return false;
  // The right side can never contain SF, so a stack fault always fails the slot.
  if ((sw & (OtherFlags | StackFault)) != (stale & OtherFlags)) return false;
  if (((sw >> 11) & 7) != (pops ? ProbeTopAfterLoad + 1 : ProbeTopAfterLoad)) return false;
  const std::uint64_t stored = static_cast<std::uint64_t>(e.outcome.stored);
  // x86 stores the low byte first, so the first `width` bytes of the 64-bit value are the integer
  // at its own size: -1 as m16 compares as FF FF.
  if (width != 0 && std::memcmp(slot.bytes + BatchDestinationOffset, &stored, width) != 0) return false;
  if (StoresBcd(e.operation)) {
    if (!SameBits(ReadBcd(slot.bytes + BatchDestinationOffset), e.outcome.value)) return false;
    // StoreBits is 0 for FBSTP, so the guard check below needs its ten bytes set here.
    width = 10;
  }
  for (std::size_t i = 0; i < BatchRegisterOffset; ++i)
    if ((i < BatchDestinationOffset || i >= BatchDestinationOffset + width) && slot.bytes[i] != ProbeGuard)
      return false;
  // A popping operation leaves no register to save, so that part of the slot must still be guard
  // bytes.
  if (pops) {
    for (std::size_t i = BatchRegisterOffset; i < BatchStatusOffset; ++i)
      if (slot.bytes[i] != ProbeGuard) return false;
  } else {
    const TExtendedBits value = bits == 0 ? e.outcome.value : e.loaded;
    TExtendedBits seen{};
    std::memcpy(&seen.significand, slot.bytes + BatchRegisterOffset, 8);
    std::memcpy(&seen.signExponent, slot.bytes + BatchRegisterOffset + 8, 2);
    if (!SameBits(seen, value)) return false;
  }
  for (std::size_t i = BatchStatusOffset + 2; i < sizeof slot.bytes; ++i)
    if (slot.bytes[i] != ProbeGuard) return false;
  return true;
}

TX87Outcome SlotOutcome(TX87Operation operation, const TX87BatchSlot& slot) {
  TX87Outcome o;
  const unsigned bits = StoreBits(operation);
  std::uint64_t raw = 0;
  std::memcpy(&raw, slot.bytes + BatchDestinationOffset, bits / 8);
  const unsigned unused = 64 - bits;
  // With no integer stored `unused` is 64, and a shift by the full width is undefined, hence the
  // test.
  if (bits != 0) o.stored = static_cast<std::int64_t>(raw << unused) >> unused;
  // For an integer store the result is `stored`; this then merely reads the register area, which
  // holds guard bytes after a pop.
  o.value = ReadBcd(slot.bytes + (StoresBcd(operation) ? BatchDestinationOffset : BatchRegisterOffset));
  std::uint16_t sw = 0;
  std::memcpy(&sw, slot.bytes + BatchStatusOffset, 2);
  o.flags = sw & (X87Invalid | X87Denormal | X87Inexact | X87C1);
  return o;
}
