#include "harness/unit/unit_unmasked_run.h"

#include <algorithm>
#include <cstring>

#include "harness/unit/unit_cases.h"
#include "harness/unit/unit_judging.h"
#include "harness/unit/unit_system.h"

namespace {

// The cases of a group for the unmasked pass: the first few edge cases whose operation (not the
// load) is invalid under every rounding.
std::vector<TCaseOperand> UnmaskedCases(TX87Operation operation, TSweepWidth width) {
  std::vector<TCaseOperand> chosen;
  for (const TCaseOperand& operand : UnitEdgeCases(operation, width)) {
    const TLoadOutcome loaded = ModelLoad(width, operand);
    if (loaded.flags & X87Invalid) continue;
    bool invalid = true;
    for (unsigned rounding = 0; rounding < 4; ++rounding)
      invalid &= (ModelX87Operation(operation, loaded, rounding).flags & X87Invalid) != 0;
    if (invalid) chosen.push_back(operand);
    if (chosen.size() == 4) break;
  }
  return chosen;
}

}  // namespace

void RunUnmaskedGroup(TUnitGroup& group, bool sse, std::array<std::uint64_t, UnitKindCount>& counts,
                      std::array<std::optional<TUnitCase>, UnitKindCount>& firsts) {
  const TX87ProbeFunction function = ProbeFunction(group.width, group.operation);
  const void* wait = ProbeWaitAddress(group.width, group.operation);
  std::uint64_t salt = 0;
  for (const TCaseOperand& operand : UnmaskedCases(group.operation, group.width))
    for (unsigned rounding = 0; rounding < 4; ++rounding) {
      const std::uint16_t cw = UnitControlWord(pcExtended, rounding, true);
      const std::uint32_t mxcsr = sse ? UnitMxcsr(rounding, ++salt) : 0;
      TX87Probe probe{};
      PrepareProbe(probe, operand, cw, mxcsr, 0);
      const TUnitSignal signal = RunProbeCatchingSigfpe(probe, function);
      ++group.probes;
      std::uint32_t kinds = 0;
      std::string detail;
      const auto note = [&](TUnitKind kind, const std::string& what) {
        kinds |= UnitKindBit(kind);
        detail += (detail.empty() ? "" : "; ") + what;
      };
      for (std::uint8_t byte : probe.destination)
        if (byte != ProbeGuard) {
          note(TUnitKind::UnmaskedStored, "the destination was written");
          break;
        }
      const unsigned top = (probe.statusWord >> 11) & 7;
      if (top != ProbeTopAfterLoad) note(TUnitKind::UnmaskedPopped, "TOP " + std::to_string(top) + " after the operation, expected " + std::to_string(ProbeTopAfterLoad) + " (not popped)");
      if (!signal.caught)
        note(TUnitKind::UnmaskedSignal, "no SIGFPE at the FWAIT after the operation");
      else if (signal.code != FpeInvalidCode)
        note(TUnitKind::UnmaskedSignal, "SIGFPE with si_code " + std::to_string(signal.code) + ", expected FPE_FLTINV (" + std::to_string(FpeInvalidCode) + ")");
      else if (signal.address != wait)
        note(TUnitKind::UnmaskedSignal, "SIGFPE elsewhere than at the FWAIT after the operation");
      if (!(probe.statusWord & X87Invalid)) note(TUnitKind::MissingInvalid, "IE not set");
      TUnitControlResult& control = group.controls[UnitControlIndex(pcExtended, rounding)];
      ++control.probes;
      if (kinds == 0) continue;
      ++control.disagreements;
      control.kinds |= kinds;
      TUnitCase c;
      c.operation = group.operation;
      c.width = group.width;
      c.operand = operand;
      c.controlWord = cw;
      c.mxcsr = mxcsr;
      c.source = "invalid operation unmasked";
      const TLoadOutcome loaded = ModelLoad(group.width, operand);
      c.expected = ModelX87Operation(group.operation, loaded, rounding);
      c.observed = c.expected;
      std::uint64_t raw = 0;
      std::memcpy(&raw, probe.destination + ProbeDestinationOffset, std::max(StoreBits(group.operation) / 8, 1u));
      c.observed.stored = static_cast<std::int64_t>(raw);
      c.observed.flags = probe.statusWord & (X87Invalid | X87Denormal | X87Inexact | X87C1);
      c.statusWord = probe.statusWord;
      c.detail = detail;
      if (!control.first) control.first = c;
      for (std::size_t k = 0; k < UnitKindCount; ++k) {
        if (!(kinds >> k & 1)) continue;
        ++counts[k];
        if (!firsts[k]) firsts[k] = c;
      }
    }
}
