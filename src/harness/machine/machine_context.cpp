/*
 * Gathers the CPU model, CPU count, TSC frequency, governors and kernel of the running Linux
 * machine into one TMachineContext. ReadMachineContext first settles which CPUs count, the pinned
 * one or those the process may use, then reads their governors and calls the other readers. A
 * model, kernel or governor that is not found is recorded as "unknown".
 */
#include "harness/machine/machine_context.h"

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include <cpuid.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <x86intrin.h>

#include "harness/machine/cpu_affinity.h"
#include "harness/machine/cpu_governor.h"

std::string ReadCpuModel() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("model name")) continue;
    const auto colon = line.find(':');
    if (colon != std::string::npos) return line.substr(line.find_first_not_of(" \t", colon + 1));
  }
  return "unknown";
}

std::string ReadKernel() {
  utsname name{};
  if (uname(&name) != 0) return "unknown";
  return std::string(name.sysname) + " " + name.release + " " + name.version;
}

namespace {

// The clock readings enclose the TSC readings, and the elapsed time is measured because the sleep
// may last longer than 20 ms: 48,900,000 ticks over 0.020 s give 2.445e9.
double MeasureTscHz() {
  const auto start = std::chrono::steady_clock::now();
  const unsigned long long first = __rdtsc();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const unsigned long long last = __rdtsc();
  const auto end = std::chrono::steady_clock::now();
  return static_cast<double>(last - first) / std::chrono::duration<double>(end - start).count();
}

std::string GovernorOf(const std::vector<TCpuGovernor>& governors) {
  std::string names;
  for (const TCpuGovernor& entry : governors) {
    const std::string name = entry.governor.value_or("unknown");
    // The governors performance, powersave, performance give "performance, powersave".
    if (names.find(name) == std::string::npos) names += (names.empty() ? "" : ", ") + name;
  }
  return names.empty() ? "unknown" : names;
}

}  // namespace

TMachineContext ReadMachineContext(std::optional<int> pinnedCpu) {
  const std::vector<int> cpus = pinnedCpu ? std::vector<int>{*pinnedCpu} : AllowedCpus();
  std::vector<TCpuGovernor> governors = ReadGovernors(cpus);
  // Built before governors is moved into the result.
  const std::string governor = GovernorOf(governors);
  return {ReadCpuModel(),   static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)),
          MeasureTscHz(),   governor,
          ReadKernel(),     std::move(governors),
          HasInvariantTsc()};
}

bool HasInvariantTsc() {
  unsigned eax, ebx, ecx, edx;
  // The leaf is read only when the CPU reports that it exists; without it the TSC counts as not
  // invariant.
  if (__get_cpuid_max(0x80000000, nullptr) < 0x80000007) return false;
  __cpuid(0x80000007, eax, ebx, ecx, edx);
  return (edx >> 8) & 1;
}
