// Pinning the process to one CPU, so that a benchmark is not moved between cores.
#pragma once

#include <string>
#include <vector>

// The CPUs the calling thread may run on, in increasing order.
std::vector<int> AllowedCpus();

// Restricts the calling thread to `cpu`. Throws TWorkbenchError with the reason when `cpu` is not
// one it may run on or the system refuses; the affinity is then unchanged.
void PinToCpu(int cpu);

// "0-3,6,8-9": a sorted list of CPU numbers with runs shown as ranges.
std::string CpuListText(const std::vector<int>& cpus);
