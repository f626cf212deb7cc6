// The CPU frequency governors a benchmark runs under: anything but "performance" lets the
// clock frequency move during a run, and so the timings with it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* SystemCpuDirectory = "/sys/devices/system/cpu";

struct TCpuGovernor {
  int cpu;
  std::optional<std::string> governor;  // empty when cpu<N>/cpufreq/scaling_governor is unreadable
};

// The governor of each of `cpus`, read from <directory>/cpu<N>/cpufreq/scaling_governor.
std::vector<TCpuGovernor> ReadGovernors(const std::vector<int>& cpus,
                                        const std::filesystem::path& directory = SystemCpuDirectory);

// A warning naming every governor other than "performance" and its CPUs (an unknown governor
// is not "performance"), or nothing when all are "performance".
std::optional<std::string> GovernorWarning(const std::vector<TCpuGovernor>& governors);
