/*
 * Turns a machine record into warning texts, the governor's before the TSC's; an empty list means
 * neither applies.
 */
#include "harness/machine/machine_warnings.h"

std::vector<std::string> MachineWarnings(const TMachineContext& machine) {
  std::vector<std::string> warnings;
  if (auto governor = GovernorWarning(machine.governors)) warnings.push_back(*governor);
  if (!machine.invariantTsc) warnings.push_back("the TSC is not invariant: its ticks need not follow the time");
  return warnings;
}
