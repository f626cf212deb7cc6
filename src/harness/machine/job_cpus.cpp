/*
 * Works out a thread count by starting from the affinity mask and lowering it to the tightest CPU
 * quota found. The cgroup paths come from /proc/self/cgroup and their mount points from
 * /proc/self/mountinfo; joined, they give the folders whose quota files are read. Whatever cannot
 * be read or parsed sets no limit, so a system without cgroups ends with the affinity count. The
 * walk over the folders takes its file reader as a parameter, so it can run without a real cgroup
 * tree.
 */
#include "harness/machine/job_cpus.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

// The CPUs of the calling thread's affinity mask, in a set large enough for the machine.
unsigned AffinityCpus() {
  // The kernel refuses with EINVAL a mask smaller than its own, so the size doubles until the call
  // succeeds; another error ends the search and the hardware thread count stands in.
  for (std::size_t cpus = 1024; cpus <= (std::size_t{1} << 20); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set);
    const bool read = sched_getaffinity(0, size, set) == 0;
    const int count = read ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (read) return static_cast<unsigned>(std::max(count, 1));
    if (errno != EINVAL) break;
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The process's cgroups on the hierarchies that have the cpu controller: cgroup v2's (its line
// "0::PATH") and a v1 hierarchy's with "cpu" among its controllers ("4:cpu,cpuacct:PATH"), each
// with its mount point from /proc/self/mountinfo.
std::vector<TCpuCgroup> CpuCgroups() {
  std::vector<TCpuCgroup> cgroups;
  const std::optional<std::string> membership = ReadFile("/proc/self/cgroup");
  const std::optional<std::string> mounts = ReadFile("/proc/self/mountinfo");
  if (!membership || !mounts) return cgroups;
  // Mount point and type of each cgroup mount: "ID PARENT MAJ:MIN ROOT POINT OPTIONS ... - TYPE SOURCE SUPER".
  std::string v2Mount, v1CpuMount;
  std::istringstream mountLines(*mounts);
  for (std::string line; std::getline(mountLines, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point, word;
    fields >> id >> parent >> device >> root >> point;
    // The number of optional fields varies from line to line, so the words are skipped up to the
    // lone "-" before the type is read.
    while (fields >> word && word != "-") {
    }
    std::string type, source, options;
    fields >> type >> source >> options;
    if (type == "cgroup2" && v2Mount.empty()) v2Mount = point;
    if (type == "cgroup" && v1CpuMount.empty()) {
      std::istringstream list(options);
      // Options are compared whole, so "cpuacct" or "cpuset" does not pass for "cpu".
      for (std::string option; std::getline(list, option, ',');)
        if (option == "cpu") v1CpuMount = point;
    }
  }
  std::istringstream lines(*membership);
  for (std::string line; std::getline(lines, line);) {
    // Only the first two colons part the fields; a later one belongs to the path.
    const std::size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1), path = line.substr(second + 1);
    if (line.starts_with("0::")) {
      if (!v2Mount.empty()) cgroups.push_back({true, v2Mount, path});
      continue;
    }
    std::istringstream list(controllers);
    for (std::string controller; std::getline(list, controller, ',');)
      if (controller == "cpu" && !v1CpuMount.empty()) cgroups.push_back({false, v1CpuMount, path});
  }
  return cgroups;
}

}  // namespace

namespace {

bool WholeNumber(std::string_view text, std::uint64_t& value) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  // The target is unsigned, so from_chars rejects "-1" as it does "max", and both come out as no
  // quota.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

std::optional<unsigned> CpusOf(std::uint64_t quota, std::uint64_t period) {
  if (period == 0) return std::nullopt;
  // Adding period - 1 rounds up: 250000 over 100000 gives 349999 / 100000 = 3. The clamp turns a
  // quota of 0 into one CPU and keeps the result within unsigned.
  return static_cast<unsigned>(std::clamp<std::uint64_t>((quota + period - 1) / period, 1, 1u << 20));
}

}  // namespace

std::optional<unsigned> QuotaCpus(std::string_view cpuMax) {
  const std::size_t space = cpuMax.find(' ');
  std::uint64_t quota = 0, period = 0;
  if (space == std::string_view::npos || !WholeNumber(cpuMax.substr(0, space), quota) ||
      !WholeNumber(cpuMax.substr(space + 1), period))
    return std::nullopt;
  return CpusOf(quota, period);
}

std::optional<unsigned> QuotaCpus(std::string_view cfsQuotaUs, std::string_view cfsPeriodUs) {
  std::uint64_t quota = 0, period = 0;
  if (!WholeNumber(cfsQuotaUs, quota) || !WholeNumber(cfsPeriodUs, period)) return std::nullopt;
  return CpusOf(quota, period);
}

unsigned JobCpusOf(unsigned affinityCpus, const std::vector<TCpuCgroup>& cgroups,
                   const std::function<std::optional<std::string>(const std::string& file)>& read) {
  unsigned cpus = std::max(1u, affinityCpus);
  for (const TCpuCgroup& cgroup : cgroups) {
    // The cgroup and each one above it, up to the mount's root: the tightest quota holds.
    std::string path = cgroup.path;
    while (!path.empty() && path.back() == '/') path.pop_back();
    // "/system.slice/job_42" is followed by "/system.slice" and then the empty path, which is the
    // mount itself and is read before the loop ends.
    for (;;) {
      const std::string folder = cgroup.mount + path + "/";
      std::optional<unsigned> quota;
      if (cgroup.v2) {
        if (const auto text = read(folder + "cpu.max")) quota = QuotaCpus(*text);
      } else if (const auto text = read(folder + "cpu.cfs_quota_us")) {
        if (const auto period = read(folder + "cpu.cfs_period_us")) quota = QuotaCpus(*text, *period);
      }
      // A level without a readable quota leaves the count as it is, and the walk goes on upwards.
      if (quota) cpus = std::min(cpus, *quota);
      if (path.empty()) break;
      // Needs a path that starts with '/': without one rfind finds nothing and erase throws.
      path.erase(path.rfind('/'));
    }
  }
  return cpus;
}

unsigned JobCpus() { return JobCpusOf(AffinityCpus(), CpuCgroups(), ReadFile); }
