// The CPUs a job was given, for the default thread count of every parallel run: the CPUs of the
// process's affinity mask (taskset, Slurm's task affinity, a container's cpuset), limited by a
// CPU quota where one is set on the process's cgroup or any above it: cgroup v2's cpu.max, as
// Slurm's cgroup plug-in and Kubernetes' CPU limits set it, or on a v1 hierarchy the cpu
// controller's cpu.cfs_quota_us over cpu.cfs_period_us. Never less than one.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

unsigned JobCpus();

// The parts of it, apart for tests.
// The CPUs a quota allows, rounded up ("150000 100000": 1.5 CPUs, so 2 threads); none for "max",
// -1 (v1's none) or a text that is not a quota. `cpuMax`: cpu.max's "QUOTA PERIOD".
std::optional<unsigned> QuotaCpus(std::string_view cpuMax);
std::optional<unsigned> QuotaCpus(std::string_view cfsQuotaUs, std::string_view cfsPeriodUs);

// A cgroup of the process on a hierarchy that has the cpu controller: where it is mounted and
// the process's path in it (/proc/self/cgroup).
struct TCpuCgroup {
  bool v2 = true;
  std::string mount;  // "/sys/fs/cgroup"
  std::string path;   // "/system.slice/job_42"
};

// The fewest of the affinity mask's CPUs and the quotas of each cgroup and every one above it,
// `read(file)` giving a file's text (none where it has none).
unsigned JobCpusOf(unsigned affinityCpus, const std::vector<TCpuCgroup>& cgroups,
                   const std::function<std::optional<std::string>(const std::string& file)>& read);
