// The record of where and how a run ran, kept in the JSON and on the report pages of the runs
// that time or check: the machine (machine_context.h), the pinned CPU, the control word, the date
// and time, the program's version and the command line that started it.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness/machine/machine_context.h"

struct TRunContext {
  TMachineContext machine;
  std::optional<int> pinnedCpu;
  unsigned controlWord;  // the control word last written (the settings applied)
  std::string date;      // UTC, "2026-12-24T18:00:00Z"
  std::string version;
  std::vector<std::string> commandLine;  // the program and its arguments, as it was started
};

// Read when called.
TRunContext ReadRunContext(std::optional<int> pinnedCpu);
// The context of a run on `machine`, read before it (the machine's warnings are known before the
// run): the control word, the date and the rest read when called, at the end of the run.
TRunContext RunContextOn(const TMachineContext& machine, std::optional<int> pinnedCpu);

nlohmann::ordered_json RunContextJson(const TRunContext& context);

// The same record in words, for a page's table: what each row is and its value, "TSC" "2.445
// GHz", "Pinned to" "not pinned", the command line as a shell would take it.
std::vector<std::pair<std::string, std::string>> RunContextRows(const TRunContext& context);

// The program and its arguments, as the kernel has them for this process (/proc/self/cmdline).
std::vector<std::string> ReadCommandLine();

// The arguments as one line a POSIX shell reads back as them: each quoted where it holds
// anything but letters, digits and -_./:=,+@%.
std::string ShellCommandText(const std::vector<std::string>& arguments);
