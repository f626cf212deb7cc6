// The machine a benchmark ran on, for the record kept with its figures: comparing figures from
// two machines, or two CPU models, compares the machines.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "harness/machine/cpu_governor.h"

struct TMachineContext {
  std::string cpuModel;  // "model name" of /proc/cpuinfo, or "unknown"
  int cpuCount;          // CPUs online
  double tscHz;          // TSC ticks per second of the steady clock, measured
  std::string governor;  // frequency governor of the CPUs used: one name, "a, b" when they
                         // differ, "unknown" when it cannot be read
  std::string kernel;    // uname: system name, release and version
  // What the warnings of a run are derived from: the governor of each CPU used, and whether the
  // TSC ticks at a constant rate whatever the core's frequency and sleep states.
  std::vector<TCpuGovernor> governors;
  bool invariantTsc = true;
};

// Of the CPU pinned to, or of every CPU the process may run on. Takes about 20 ms: the TSC
// frequency is measured over that long.
TMachineContext ReadMachineContext(std::optional<int> pinnedCpu);

// The CPU's "model name" and the kernel, as ReadMachineContext has them, without its measuring.
std::string ReadCpuModel();
std::string ReadKernel();

// True when the TSC ticks at a constant rate (CPUID 0x80000007, EDX bit 8).
bool HasInvariantTsc();
