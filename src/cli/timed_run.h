// What benchmark and rank share around their timed runs: the control word and --cpu, the views
// (--json, --html, --svg), the start of a run (pinning, the machine's context and what it warns
// of, the control word loaded) and the views of its record after it.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/control_settings.h"
#include "harness/machine/machine_context.h"
#include "harness/report/report_page.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

struct TTimedOptions {
  TControlChoice control = StartupControlChoice();
  std::optional<int> cpu;  // --cpu: pin the process to this CPU first
  bool json = false;
  TReportFiles report;
  std::vector<std::string> labels;  // the LABELs, last on the command line
};

// --cpu N: a CPU number from 0 to the last a CPU set can name (StartTimedRun checks that the
// process may run there). Returns the option.
CLI::Option* AddCpuOption(CLI::App& command, TTimedOptions& options, const std::string& description);
// --json, then --html FILE and --svg FILE (the report page and the plot alone), then the LABELs.
// Returns --html and --svg.
std::pair<CLI::Option*, CLI::Option*> AddTimedViewOptions(CLI::App& command, TTimedOptions& options);

struct TTimedStart {
  TMachineContext machine;
  std::vector<std::string> warned;  // what the machine warns of, said before the run
};

// Pins the process to the CPU --cpu names (TWorkbenchError "--cpu: <why>" when it may not run there),
// reads the machine's context, warns of what it shows (known before the run, the rest after it)
// and loads the control word.
TTimedStart StartTimedRun(const TTimedOptions& options);

// After the run: the `warnings` of its record not said before, its JSON document (--json) or
// its lines, its page and plot (--html, --svg).
void PrintTimedRun(const TTimedOptions& options, const TTimedStart& start, const std::vector<std::string>& warnings,
                   const nlohmann::ordered_json& json, const std::vector<std::string>& lines, const TReportPage& page);
