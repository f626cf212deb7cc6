// What makes the timings of a run untrustworthy on the machine it ran on, derived from the
// machine record: data of the run's record, printed by the front end.
#pragma once

#include <string>
#include <vector>

#include "harness/machine/machine_context.h"

// A frequency governor other than "performance" on a CPU used, a TSC that does not tick at a
// constant rate.
std::vector<std::string> MachineWarnings(const TMachineContext& machine);
