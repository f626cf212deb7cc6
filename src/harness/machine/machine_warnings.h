// What makes the timings of a run on this machine untrustworthy, as warnings: data for the
// record of the run, printed by the front end.
#pragma once

#include <optional>
#include <string>
#include <vector>

// For a run on `cpu` (or on every CPU the process may use): a frequency governor other than
// "performance", a TSC that does not tick at a constant rate.
std::vector<std::string> MachineWarnings(std::optional<int> cpu);
