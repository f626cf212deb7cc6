/*
 * Provokes an x87 exception and turns what RunCatchingFaults caught (vector, address, saved status
 * word) into a verdict with a phrase for the report. Each probe first calls CleanUnit, which also
 * sets or clears CR0.NE for the path under test, and sets NE again afterwards, so that later code
 * gets #MF. The latched probe asks the interrupt controller inside the probe function and passes
 * the answer out through a file-level flag, since a delivered IRQ13 jumps out of that function.
 */
#include "boot/exception_delivery.h"

#include "boot/interrupts.h"
#include "boot/processor.h"

extern "C" {
void DeliveryProbe();
void DeliveryProbeLatched();
extern const char DeliveryProbeWait[];
extern const char DeliveryProbeEnd[];
}

namespace {

constexpr std::uint16_t StatusInvalid = 0x0001, StatusSummary = 0x0080, StatusBusy = 0x8000;

std::string Hex(std::uint32_t value, int digits) {
  constexpr char hex[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) text += hex[(value >> shift) & 15];
  return text;
}

std::string Where(std::uint32_t eip) {
  const auto wait = reinterpret_cast<std::uint32_t>(DeliveryProbeWait);
  if (eip == wait) return "at the FWAIT";
  // The end label counts as inside: an interrupt taken after the last instruction before it saves
  // the label's own address.
  if (eip > wait && eip <= reinterpret_cast<std::uint32_t>(DeliveryProbeEnd)) return "in the wait after the FWAIT";
  if (eip < wait) return "before the FWAIT (" + Hex(eip, 8) + ")";
  return "at " + Hex(eip, 8) + ", " + std::to_string(eip - wait) + " bytes past the FWAIT";
}

// IE, ES and B in the status word the handler saved: the exception was still pending.
bool Pending(const TCaughtFault& fault) {
  // 0x8081 passes, with IE, ES and B all set; 0x0081 has B clear and fails.
  const std::uint16_t flags = StatusInvalid | StatusSummary;
  return (fault.x87Status & flags) == flags && (fault.x87Status & StatusBusy) != 0;
}

// A clean unit first: an exception the check left pending would raise IRQ13 at the first
// waiting instruction once NE is clear, before the probe.
void CleanUnit(bool native) {
  // FNINIT drops a pending exception without checking for it, where the waiting FINIT would raise
  // it here.
  asm volatile("fninit");
  DiscardStaleFerr();
  SetNumericErrorReporting(native);
}

bool latchedAtWait = false;

TDeliveryResult ProbeLatched() {
  CleanUnit(false);
  latchedAtWait = false;
  const TCaughtFault fault = RunCatchingFaults(
      [](void*) {
        DeliveryProbeLatched();
        // Stored before TakeIrq13, which does not return when IRQ13 is delivered: the handler
        // jumps back into RunCatchingFaults.
        latchedAtWait = Irq13Requested();
        TakeIrq13();
      },
      nullptr);
  SetNumericErrorReporting(true);
  // If no IRQ13 was taken, the exception is still pending, and with NE set the next waiting
  // instruction would raise #MF.
  asm volatile("fninit");
  TDeliveryResult result{"FERR#/IRQ13 (CR0.NE clear, IRQ13 masked at the FWAIT)", false, {}};
  if (fault.caught && fault.vector != VectorIrq13) {
    result.observed = InterruptName(fault.vector) + " at " + Hex(fault.eip, 8) + ", expected IRQ13";
    return result;
  }
  result.observed =
      std::string(latchedAtWait ? "IRQ13 requested at the FWAIT" : "no IRQ13 requested at the FWAIT") +
      (fault.caught ? ", taken when unmasked, status word " + Hex(fault.x87Status, 4) : ", none taken when unmasked");
  result.conforms = latchedAtWait && fault.caught && Pending(fault);
  if (fault.caught && !Pending(fault)) result.observed += ", expected IE, ES and B set";
  return result;
}

TDeliveryResult Probe(bool native) {
  CleanUnit(native);
  // For the FERR# path the last argument unmasks IRQ13, lets the catch point accept it and adds a
  // short wait for a late one.
  const TCaughtFault fault = RunCatchingFaults([](void*) { DeliveryProbe(); }, nullptr, !native);
  SetNumericErrorReporting(true);
  TDeliveryResult result{
      native ? "#MF (CR0.NE set)" : "FERR#/IRQ13 (CR0.NE clear, IRQ13 unmasked at the FWAIT)", false, {}};
  if (!fault.caught) {
    result.observed = "nothing was delivered";
    return result;
  }
  const unsigned expected = native ? VectorMathFault : VectorIrq13;
  result.observed = InterruptName(fault.vector) + " " + Where(fault.eip) + ", status word " + Hex(fault.x87Status, 4);
  // #MF is a fault: it must point at the waiting instruction. IRQ13 comes from outside the
  // processor, when the board has seen FERR#: at the FWAIT or in the wait after it.
  const auto wait = reinterpret_cast<std::uint32_t>(DeliveryProbeWait);
  const auto end = reinterpret_cast<std::uint32_t>(DeliveryProbeEnd);
  const bool placed = native ? fault.eip == wait : fault.eip >= wait && fault.eip <= end;
  result.conforms = fault.vector == expected && placed && Pending(fault);
  // The right vector at a wrong address fails too, but adds nothing here: Where has already told
  // the place.
  if (fault.vector != expected)
    result.observed += ", expected " + InterruptName(expected);
  else if (!Pending(fault))
    result.observed += ", expected IE, ES and B set";
  return result;
}

}  // namespace

TDeliveryResult ProbeNativeErrorDelivery() { return Probe(true); }
TDeliveryResult ProbeLatchedFerrDelivery() { return ProbeLatched(); }
TDeliveryResult ProbeFerrDelivery() { return Probe(false); }

std::string DeliveryResultText(const TDeliveryResult& r) {
  return std::string("x87 exception delivery, ") + r.path + ": " + (r.conforms ? "conforms" : "does not conform") +
         " (" + r.observed + ")\n";
}
