// The machine a benchmark ran on, for the record kept with its figures: comparing figures from
// two machines, or two CPU models, compares the machines.
#pragma once

#include <optional>
#include <string>

struct TMachineContext {
  std::string cpuModel;   // "model name" of /proc/cpuinfo, or "unknown"
  int cpuCount;           // CPUs online
  double tscHz;           // TSC ticks per second of the steady clock, measured
  std::string governor;   // frequency governor of the CPUs used: one name, "a, b" when they
                          // differ, "unknown" when it cannot be read
  std::string kernel;     // uname: system name, release and version
};

// Of the CPU pinned to, or of every CPU the process may run on. Takes about 20 ms: the TSC
// frequency is measured over that long.
TMachineContext ReadMachineContext(std::optional<int> pinnedCpu);

// The CPU's "model name" and the kernel, as ReadMachineContext has them, without its measuring.
std::string ReadCpuModel();
std::string ReadKernel();
