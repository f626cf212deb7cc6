#include "harness/machine/machine_warnings.h"

#include "harness/machine/cpu_affinity.h"
#include "harness/machine/cpu_governor.h"
#include "harness/timing/loop_timing.h"

std::vector<std::string> MachineWarnings(std::optional<int> cpu) {
  std::vector<std::string> warnings;
  const std::vector<int> cpus = cpu ? std::vector<int>{*cpu} : AllowedCpus();
  if (auto governor = GovernorWarning(ReadGovernors(cpus))) warnings.push_back(*governor);
  if (!HasInvariantTsc()) warnings.push_back("the TSC is not invariant: its ticks need not follow the time");
  return warnings;
}
