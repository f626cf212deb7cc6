// The unit check's seam to the system beneath it (harness/unit/unit_system.h), for the image: the
// time-stamp counter as the clock, and the unmasked probes' exception taken through the guest's
// own IDT as #MF (CR0.NE set), reported with the si_code and the state Linux would give its
// SIGFPE handler, so the judging is the Linux program's. The work items run one after the other
// with their faults caught (image_check.cpp), which stands in for RunInParallelChildProcesses'
// processes.
#include "boot/boot_clock.h"
#include "boot/fnsave_image.h"
#include "boot/interrupts.h"
#include "harness/unit/unit_system.h"

namespace {

// Linux's si_code for an x87 exception, from the status word and the control word in force at
// the fault: the first unmasked flag set, in the kernel's order.
int SigfpeCode(std::uint16_t status, std::uint16_t control) {
  const unsigned unmasked = status & ~control & 0x3F;
  if (unmasked & 0x01) return FpeInvalidCode;    // a stack fault too
  if (unmasked & 0x04) return 3;                 // FPE_FLTDIV
  if (unmasked & 0x08) return 4;                 // FPE_FLTOVF
  if (unmasked & 0x12) return FpeUnderflowCode;  // DE or UE
  if (unmasked & 0x20) return FpeInexactCode;
  return 0;
}

struct TProbeCall {
  TX87Probe* probe;
  TX87ProbeFunction function;
};

}  // namespace

double UnitClockSeconds() { return ClockSeconds(); }

void WithSigfpeCaught(const std::function<void()>& body) { body(); }

TUnitSignal RunProbeCatchingSigfpe(TX87Probe& probe, TX87ProbeFunction function) {
  TProbeCall call{&probe, function};
  const TCaughtFault fault = RunCatchingFaults(
      [](void* argument) {
        auto* c = static_cast<TProbeCall*>(argument);
        c->function(c->probe);
      },
      &call);
  if (!fault.caught) return {};
  X87ProbeRestore(&probe);
  // Not an x87 exception (a #UD, a #GP): the work item's crash, not a signal the probe expected.
  if (fault.vector != VectorMathFault) PassFaultOutward(fault);
  return {true, SigfpeCode(fault.x87Status, fault.x87Control), reinterpret_cast<const void*>(fault.eip),
          HandlerStateOfFnsave(fault.x87State)};
}
