// The processor as the check finds it, and the x87's error reporting. CR0.EM is cleared and MP
// set (the x87 is used, FWAIT waits), TS cleared; SSE is enabled (CR4.OSFXSR and OSXMMEXCPT)
// where CPUID reports it, so LDMXCSR and STMXCSR run as under an operating system.
#pragma once

#include <cstdint>

struct TProcessorFeatures {
  bool cpuid = false;  // EFLAGS.ID can be toggled
  bool fpu = false, sse = false, sse2 = false, sse3 = false;
  char vendor[13] = {};
};

TProcessorFeatures StartProcessor();
// CR0.NE: set, an unmasked x87 exception is #MF at the next waiting instruction; clear, the x87
// signals FERR#, which the board turns into IRQ13.
void SetNumericErrorReporting(bool native);
