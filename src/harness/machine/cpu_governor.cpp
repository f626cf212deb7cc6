/*
 * Reads one governor per CPU from sysfs and folds those that are not "performance" into a single
 * warning line, grouped by governor name.
 */
#include "harness/machine/cpu_governor.h"

#include <fstream>
#include <utility>

#include "harness/machine/cpu_affinity.h"

namespace {

std::optional<std::string> ReadGovernor(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string governor;
  // Extraction stops at white space, so the file's newline does not spoil the comparison with
  // "performance"; a missing or empty file fails here.
  if (!(in >> governor)) return std::nullopt;
  return governor;
}

}  // namespace

std::vector<TCpuGovernor> ReadGovernors(const std::vector<int>& cpus, const std::filesystem::path& directory) {
  std::vector<TCpuGovernor> governors;
  for (int cpu : cpus)
    governors.push_back(
        {cpu, ReadGovernor(directory / ("cpu" + std::to_string(cpu)) / "cpufreq" / "scaling_governor")});
  return governors;
}

std::optional<std::string> GovernorWarning(const std::vector<TCpuGovernor>& governors) {
  // Each governor other than "performance" with its CPUs, in order of first appearance.
  std::vector<std::pair<std::string, std::vector<int>>> others;
  for (const TCpuGovernor& entry : governors) {
    // An empty optional never equals the text, so an unreadable governor goes on to be grouped as
    // "unknown".
    if (entry.governor == "performance") continue;
    const std::string name = entry.governor ? *entry.governor : "unknown";
    auto group = others.begin();
    while (group != others.end() && group->first != name) ++group;
    if (group == others.end()) group = others.insert(others.end(), {name, {}});
    group->second.push_back(entry.cpu);
  }
  if (others.empty()) return std::nullopt;
  std::string warning = "CPU frequency governor is not \"performance\":";
  for (std::size_t i = 0; i < others.size(); ++i) {
    // With 0 and 1 on powersave and 3 unreadable: "powersave on CPU 0-1; unknown on CPU 3", then
    // the note below.
    warning += (i ? "; " : " ") + others[i].first + " on CPU " + CpuListText(others[i].second);
    if (others[i].first == "unknown") warning += " (no cpufreq/scaling_governor)";
  }
  return warning;
}
