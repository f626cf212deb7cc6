#include "harness/unit/unit_unmasked_run.h"

#include <algorithm>
#include <cstring>

#include "core/text_format.h"
#include "harness/unit/unit_cases.h"
#include "harness/unit/unit_judging.h"
#include "harness/unit/unit_system.h"

namespace {

constexpr std::uint16_t ExceptionSummary = 0x0080, Busy = 0x8000;

// One exception unmasked for one operand.
enum class TUnmasked : std::uint8_t {
  InvalidOperation,   // IE raised by the operation
  Inexact,            // PE raised by the operation
  DenormalLoad,       // DE raised by FLD m32/m64 of a subnormal
  DenormalOperation,  // DE raised by FRNDINT of a denormal register
  InvalidLoad,        // IE raised by FLD m32/m64 of a signalling NaN
};

struct TUnmaskedCase {
  TCaseOperand operand;
  TUnmasked exception;
};

std::uint16_t MaskBit(TUnmasked exception) {
  switch (exception) {
    case TUnmasked::Inexact:
      return X87Inexact;
    case TUnmasked::DenormalLoad:
    case TUnmasked::DenormalOperation:
      return X87Denormal;
    case TUnmasked::InvalidOperation:
    case TUnmasked::InvalidLoad:
      break;
  }
  return X87Invalid;
}

const char* SourceText(TUnmasked exception) {
  switch (exception) {
    case TUnmasked::Inexact:
      return "precision exception unmasked";
    case TUnmasked::DenormalLoad:
      return "denormal-operand exception unmasked, on the load";
    case TUnmasked::DenormalOperation:
      return "denormal-operand exception unmasked";
    case TUnmasked::InvalidLoad:
      return "invalid operation unmasked, on the load";
    case TUnmasked::InvalidOperation:
      break;
  }
  return "invalid operation unmasked";
}

// The cases of a group: the first few edge cases whose operation (not the load) is invalid under
// every rounding and a few whose operation is inexact (and not invalid) under every rounding; for
// the load's own group, a Single or Double subnormal and signalling NaN, whose load raises DE or
// IE.
std::vector<TUnmaskedCase> UnmaskedCases(TX87Operation operation, TSweepWidth width) {
  const bool load = operation == TX87Operation::Fld;
  if (LoadsInteger(operation)) return {};  // FILD and FBLD raise nothing but a stack fault
  std::vector<TUnmaskedCase> chosen;
  std::size_t invalid = 0, inexact = 0;
  bool denormal = false, signalling = false;
  for (const TCaseOperand& operand : UnitEdgeCases(operation, width)) {
    const TLoadOutcome loaded = ModelLoad(operation, width, operand);
    if (loaded.flags & X87Invalid) {
      if (load && !signalling) chosen.push_back({operand, TUnmasked::InvalidLoad});
      signalling = true;
      continue;
    }
    if (loaded.flags & X87Denormal) {
      if (load && !denormal) chosen.push_back({operand, TUnmasked::DenormalLoad});
      denormal = true;
      continue;
    }
    if (load) continue;
    bool allInvalid = true, allInexact = true, allDenormal = true;
    for (unsigned rounding = 0; rounding < 4; ++rounding) {
      const std::uint16_t flags = ModelX87Operation(operation, loaded, rounding).flags;
      allInvalid &= (flags & X87Invalid) != 0;
      allInexact &= (flags & (X87Inexact | X87Invalid | X87Denormal)) == X87Inexact;
      allDenormal &= (flags & (X87Invalid | X87Denormal)) == X87Denormal;
    }
    if (allDenormal && !denormal) {
      chosen.push_back({operand, TUnmasked::DenormalOperation});
      denormal = true;
      continue;
    }
    if (allInvalid && invalid < 4) {
      chosen.push_back({operand, TUnmasked::InvalidOperation});
      ++invalid;
    } else if (allInexact && inexact < 2) {
      chosen.push_back({operand, TUnmasked::Inexact});
      ++inexact;
    }
  }
  return chosen;
}

// What the unit must show with the exception unmasked, as this CPU does it. An exception of the
// operation: with IE nothing is stored and nothing popped (ST(0) keeps the loaded value); with PE
// the operation completes (stored, popped, FRNDINT's result in ST(0)); SIGFPE comes at the
// FWAIT after it, the state's pointers at the operation; with DE (FRNDINT of a denormal) it is
// not performed, as with IE, and raises no PE. An exception of the load: with IE
// nothing is loaded, with DE the value is all the same; the operation, a waiting instruction,
// takes the SIGFPE before it runs; the pointers at the load. Either way the status word holds
// the flag, ES and B.
struct TUnmaskedExpectation {
  bool stores = false;
  std::int64_t stored = 0;
  TExtendedBits bcd{};  // FBSTP's ten bytes
  unsigned top = 0;
  TExtendedBits st0{};
  std::uint16_t flags = 0;  // IE, DE, PE, C1
  int code = 0;
  const void* address = nullptr;
  const void* instruction = nullptr;  // FIP
  const void* data = nullptr;         // FDP, where the instruction has a memory operand
};

// FOP of an x87 instruction from its first two bytes (no prefix precedes them here).
std::uint16_t OpcodeAt(const void* instruction) {
  const auto* bytes = static_cast<const std::uint8_t*>(instruction);
  return static_cast<std::uint16_t>(((bytes[0] & 7u) << 8) | bytes[1]);
}

// `loaded`: what the load gave (the model's load, or the unit's where it differs).
TUnmaskedExpectation Expect(TX87Operation operation, TSweepWidth width, const TUnmaskedCase& c, unsigned rounding,
                            const TX87Probe& probe, const TLoadOutcome& loaded) {
  TUnmaskedExpectation e;
  const void* op = ProbeOperationAddress(width, operation);
  if (c.exception == TUnmasked::DenormalLoad || c.exception == TUnmasked::InvalidLoad) {
    // IE: nothing loaded. DE: loaded all the same (measured), normalised as when masked.
    const bool loads = c.exception == TUnmasked::DenormalLoad;
    e.top = loads ? ProbeTopAfterLoad : ProbeTopAfterLoad + 1;
    e.st0 = loads ? loaded.value : X87ProbeSentinels[1];
    e.flags = MaskBit(c.exception);
    e.code = c.exception == TUnmasked::DenormalLoad ? FpeUnderflowCode : FpeInvalidCode;
    // The next waiting instruction: the probe's FWAIT after the load alone (FNSTSW does not wait).
    e.address = operation == TX87Operation::Fld ? ProbeWaitAddress(width, operation) : op;
    e.instruction = ProbeLoadAddress(width, operation);
    e.data = probe.operand;
    return e;
  }
  const TX87Outcome outcome = ModelX87Operation(operation, loaded, rounding);
  e.flags = outcome.flags;
  e.address = ProbeWaitAddress(width, operation);
  e.instruction = op;
  e.data = StoreBits(operation) || StoresBcd(operation) ? probe.destination + ProbeDestinationOffset : nullptr;
  if (c.exception == TUnmasked::InvalidOperation || c.exception == TUnmasked::DenormalOperation) {
    // Not performed: the register keeps the loaded value (and no PE is raised).
    e.top = ProbeTopAfterLoad;
    e.st0 = loaded.value;
    e.code = c.exception == TUnmasked::DenormalOperation ? FpeUnderflowCode : FpeInvalidCode;
    if (c.exception == TUnmasked::DenormalOperation) e.flags = X87Denormal;
    return e;
  }
  e.stores = StoreBits(operation) != 0 || StoresBcd(operation);
  e.stored = outcome.stored;
  e.bcd = outcome.value;
  e.top = PopsStack(operation) ? ProbeTopAfterLoad + 1 : ProbeTopAfterLoad;
  e.st0 = PopsStack(operation) ? X87ProbeSentinels[1] : StoreBits(operation) ? loaded.value : outcome.value;
  e.code = FpeInexactCode;
  return e;
}

std::string CodeName(int code) {
  switch (code) {
    case FpeUnderflowCode:
      return "FPE_FLTUND";
    case FpeInexactCode:
      return "FPE_FLTRES";
    case FpeInvalidCode:
      return "FPE_FLTINV";
    default:
      break;
  }
  return "si_code " + std::to_string(code);
}

// Whether the operation still raises the case's exception, and nothing else unmasked, on `loaded`.
bool RaisesOnly(TX87Operation operation, const TUnmaskedCase& c, const TLoadOutcome& loaded, unsigned rounding) {
  const std::uint16_t flags = ModelX87Operation(operation, loaded, rounding).flags;
  switch (c.exception) {
    case TUnmasked::InvalidOperation:
      return (flags & X87Invalid) != 0;
    case TUnmasked::Inexact:
      return (flags & (X87Inexact | X87Invalid | X87Denormal)) == X87Inexact;
    case TUnmasked::DenormalOperation:
      return (flags & (X87Invalid | X87Denormal)) == X87Denormal;
    case TUnmasked::DenormalLoad:
    case TUnmasked::InvalidLoad:
      break;
  }
  return true;
}

}  // namespace

void RunUnmaskedGroup(TUnitGroup& group, bool sse, std::array<std::uint64_t, UnitKindCount>& counts,
                      std::array<std::optional<TUnitCase>, UnitKindCount>& firsts) {
  const TX87ProbeFunction function = ProbeFunction(group.width, group.operation);
  const TX87ProbeFunction loadFunction =
      IsLoad(group.operation) ? nullptr : ProbeFunction(group.width, TX87Operation::Fld);
  const unsigned bits = StoreBits(group.operation);
  std::uint64_t salt = 0;
  for (const TUnmaskedCase& unmasked : UnmaskedCases(group.operation, group.width))
    for (unsigned rounding = 0; rounding < 4; ++rounding) {
      const auto cw = static_cast<std::uint16_t>(UnitControlWord(pcExtended, rounding) & ~MaskBit(unmasked.exception));
      const std::uint32_t mxcsr = sse ? UnitMxcsr(rounding, ++salt) : 0;
      // The operation is judged on what the unit's load gives (read with every exception
      // masked), as in the masked runs; a case on whose loaded value the operation no longer
      // raises the exception alone is the load's fault, left to the load's group.
      const TLoadOutcome model = ModelLoad(group.operation, group.width, unmasked.operand);
      TLoadOutcome loaded = model;
      std::string loadedWhy;
      if (loadFunction) {
        TX87Probe load{};
        PrepareProbe(load, unmasked.operand, UnitControlWord(pcExtended, rounding), mxcsr, 0);
        const TUnitSignal spurious = RunProbeCatchingSigfpe(load, loadFunction);
        ++group.probes;
        const TLoadOutcome given{ProbeRegister(load, 0),
                                 static_cast<std::uint16_t>(load.statusWord & (X87Invalid | X87Denormal | X87Inexact))};
        if (!spurious.caught && (!SameBits(given.value, model.value) || given.flags != model.flags)) {
          if (given.flags & (X87Invalid | X87Denormal) || !RaisesOnly(group.operation, unmasked, given, rounding))
            continue;
          loaded = given;
          loadedWhy = "judged on what the load gave, " + UnitExtendedText(given.value) + " (the model loads " +
                      UnitExtendedText(model.value) + ")";
        }
      }
      TX87Probe probe{};
      PrepareProbe(probe, unmasked.operand, cw, mxcsr, 0);
      const TUnitSignal signal = RunProbeCatchingSigfpe(probe, function);
      const TUnmaskedExpectation e = Expect(group.operation, group.width, unmasked, rounding, probe, loaded);
      ++group.probes;

      // What the unit left: the handler's view where the signal came, else the probe's own.
      std::uint16_t sw = probe.statusWord;
      TExtendedBits st0 = ProbeRegister(probe, 0);
      if (signal.caught) {
        sw = signal.state.statusWord;
        st0 = signal.state.st[0];
      }
      TUnitNotes note;
      const std::size_t size = StoresBcd(group.operation) ? 10 : bits / 8;
      std::uint64_t raw = 0;
      std::memcpy(&raw, probe.destination + ProbeDestinationOffset, bits / 8);
      bool guardsKept = true;
      for (std::size_t i = 0; i < sizeof probe.destination; ++i) {
        const bool store = e.stores && i >= ProbeDestinationOffset && i < ProbeDestinationOffset + size;
        guardsKept &= store || probe.destination[i] == ProbeGuard;
      }
      const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
      if (!guardsKept) note(TUnitKind::UnmaskedStored, "the destination was written");
      if (StoresBcd(group.operation) && e.stores &&
          std::memcmp(probe.destination + ProbeDestinationOffset, &e.bcd, 10) != 0)
        note(TUnitKind::UnmaskedStored, "the BCD stored is not the result: the store must complete");
      if (bits && e.stores && raw != (static_cast<std::uint64_t>(e.stored) & mask))
        note(TUnitKind::UnmaskedStored,
             "stored " + HexText(raw, static_cast<int>(bits / 4)) + ", expected the store to complete");
      const unsigned top = (sw >> 11) & 7;
      if (top != e.top)
        note(TUnitKind::UnmaskedPopped, "TOP " + std::to_string(top) + ", expected " + std::to_string(e.top));
      if (!signal.caught)
        note(TUnitKind::UnmaskedSignal, "no SIGFPE");
      else if (signal.code != e.code)
        note(TUnitKind::UnmaskedSignal, "SIGFPE with " + CodeName(signal.code) + ", expected " + CodeName(e.code));
      else if (signal.address != e.address)
        note(TUnitKind::UnmaskedSignal, e.address == ProbeWaitAddress(group.width, group.operation)
                                            ? "SIGFPE elsewhere than at the FWAIT after the instruction"
                                            : "SIGFPE elsewhere than at the operation after the load");
      const struct {
        std::uint16_t bit;
        TUnitKind missing;
      } raised[] = {{X87Invalid, TUnitKind::MissingInvalid},
                    {X87Denormal, TUnitKind::MissingDenormal},
                    {X87Inexact, TUnitKind::MissingInexact}};
      for (const auto& r : raised)
        if ((e.flags & r.bit) && !(sw & r.bit))
          note(r.missing, std::string(UnitKindName(r.missing)).substr(8) + " not set");
      if (!SameBits(st0, e.st0))
        note(TUnitKind::UnmaskedRegister, "ST(0) " + UnitExtendedText(st0) + ", expected " + UnitExtendedText(e.st0));
      if (signal.caught) {
        const TUnitHandlerState& s = signal.state;
        if ((s.statusWord & (ExceptionSummary | Busy)) != (ExceptionSummary | Busy))
          note(TUnitKind::UnmaskedState,
               "status word " + HexText(s.statusWord, 4) + " in the handler, without ES and B");
        const auto ip = reinterpret_cast<std::uintptr_t>(e.instruction);
        if (s.instruction != ip || s.opcode != OpcodeAt(e.instruction))
          note(TUnitKind::UnmaskedState, "FIP " + HexText(s.instruction, 8) + " FOP " + HexText(s.opcode, 3) +
                                             " in the handler, expected " + HexText(ip, 8) + " " +
                                             HexText(OpcodeAt(e.instruction), 3));
        if (e.data && s.data != reinterpret_cast<std::uintptr_t>(e.data))
          note(TUnitKind::UnmaskedState, "FDP " + HexText(s.data, 8) + " in the handler, expected " +
                                             HexText(reinterpret_cast<std::uintptr_t>(e.data), 8));
      }
      TUnitControlResult& control = group.controls[UnitControlIndex(pcExtended, rounding)];
      ++control.probes;
      if (note.kinds == 0) continue;
      ++control.disagreements;
      control.kinds |= note.kinds;
      TUnitCase c;
      c.operation = group.operation;
      c.width = group.width;
      c.operand = unmasked.operand;
      c.controlWord = cw;
      c.mxcsr = mxcsr;
      c.source = SourceText(unmasked.exception);
      c.expected.stored = e.stores ? e.stored : static_cast<std::int64_t>(ProbeGuard * 0x0101010101010101ull & mask);
      c.expected.value = e.st0;
      c.expected.flags = e.flags;
      // Every value here is read from the unit: the destination as it is, ST(0) and the flags from
      // the handler's state (or the probe's, without a signal).
      c.observed.stored = bits ? static_cast<std::int64_t>(raw << (64 - bits)) >> (64 - bits) : 0;
      c.observed.value = st0;
      c.observed.flags = sw & (X87Invalid | X87Denormal | X87Inexact | X87C1);
      c.statusWord = sw;
      c.detail = loadedWhy.empty() ? note.detail : note.detail + "; " + loadedWhy;
      if (!control.first) control.first = c;
      for (std::size_t k = 0; k < UnitKindCount; ++k) {
        if (!(note.kinds >> k & 1)) continue;
        ++counts[k];
        if (!firsts[k]) firsts[k] = c;
      }
    }
}
