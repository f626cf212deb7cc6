/*
 * Reads and narrows the calling thread's CPU mask through the scheduler calls, and writes CPU
 * lists as text, which the refusal message of the pinning also uses.
 */
#include "harness/machine/cpu_affinity.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sched.h>

#include "core/errors.h"

std::vector<int> AllowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  // A failed read gives an empty list, so PinToCpu then refuses every CPU.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  return cpus;
}

void PinToCpu(int cpu) {
  const std::vector<int> allowed = AllowedCpus();
  // The search needs ascending order, which AllowedCpus keeps by scanning the mask upwards.
  if (!std::ranges::binary_search(allowed, cpu))
    throw TWorkbenchError("CPU " + std::to_string(cpu) + " is not available (CPUs " + CpuListText(allowed) + ")");
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  if (sched_setaffinity(0, sizeof set, &set) != 0)
    throw TWorkbenchError("cannot pin to CPU " + std::to_string(cpu) + ": " + std::strerror(errno));
}

std::string CpuListText(const std::vector<int>& cpus) {
  std::string text;
  for (std::size_t i = 0; i < cpus.size();) {
    // For 0,1,2,3,6 the first run ends at index 3, giving "0-3", and the next starts at index 4.
    std::size_t last = i;
    while (last + 1 < cpus.size() && cpus[last + 1] == cpus[last] + 1) ++last;
    if (!text.empty()) text += ',';
    text += std::to_string(cpus[i]);
    if (last > i) text += '-' + std::to_string(cpus[last]);
    i = last + 1;
  }
  return text;
}
