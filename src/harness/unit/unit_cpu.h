// What CPUID says of the CPU the check runs on, which decides what is probed: without SSE the
// probes leave MXCSR alone (STMXCSR and LDMXCSR would fault), without SSE3 FISTTP is not run.
#pragma once

#include <string>

struct TUnitCpu {
  std::string vendor;  // "GenuineIntel", ...; empty where there is no CPUID
  std::string brand;   // the brand string, where CPUID has one
  bool sse = false;
  bool sse3 = false;
};

TUnitCpu UnitCpu();
