// The processor made ready for the check: CR0.EM cleared and MP set (the x87 is used, FWAIT
// waits), TS cleared, NE set; SSE enabled (CR4.OSFXSR and OSXMMEXCPT) where CPUID reports it, so
// LDMXCSR and STMXCSR run as under an operating system.
#pragma once

void StartProcessor(bool sse);
// CPUID's TSC bit (none without CPUID).
bool HasTimeStampCounter();
// CR0.NE: set, an unmasked x87 exception is #MF at the next waiting instruction; clear, the x87
// signals FERR#, which the board turns into IRQ13.
void SetNumericErrorReporting(bool native);
