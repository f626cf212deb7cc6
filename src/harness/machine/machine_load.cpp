#include "harness/machine/machine_load.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

std::optional<TMachineCpuTime> MachineCpuTimeOf(const std::string& procStat) {
  std::istringstream in(procStat);
  std::string name;
  if (!(in >> name) || name != "cpu") return std::nullopt;
  // user nice system idle iowait irq softirq steal; guest time is counted in user already.
  std::array<std::uint64_t, 8> fields{};
  for (std::uint64_t& field : fields)
    if (!(in >> field)) return std::nullopt;
  const auto [user, nice, system, idle, iowait, irq, softirq, steal] = fields;
  TMachineCpuTime time;
  time.busy = user + nice + system + irq + softirq + steal;
  time.total = time.busy + idle + iowait;
  return time;
}

std::optional<TMachineCpuTime> MachineCpuTime() {
  std::ifstream file("/proc/stat");
  std::string line;
  if (!std::getline(file, line)) return std::nullopt;
  return MachineCpuTimeOf(line);
}

std::optional<double> OtherCpusBusy(const TMachineCpuTime& before, const TMachineCpuTime& after, int cpus,
                                    double ownCpus) {
  if (after.total <= before.total || after.busy < before.busy || cpus < 2) return std::nullopt;
  const double total = static_cast<double>(after.total - before.total);
  const double busy = static_cast<double>(after.busy - before.busy);
  // The time of one CPU over the interval, and the others' share once the run's own is taken out.
  const double perCpu = total / cpus;
  const double others = (busy - ownCpus * perCpu) / (total - ownCpus * perCpu);
  return std::clamp(others, 0.0, 1.0);
}
