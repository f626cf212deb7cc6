// The record of where and how a benchmark ran, kept in every benchmark and rank JSON and on their
// report pages: the machine (machine_context.h), the pinned CPU, the control word, the date and
// time and the program's version.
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
};

// Read when called.
TRunContext ReadRunContext(std::optional<int> pinnedCpu);

nlohmann::ordered_json RunContextJson(const TRunContext& context);

// The same record as named values in the order of its JSON, for a page's table: texts as they
// stand, numbers and null as JSON writes them.
std::vector<std::pair<std::string, std::string>> RunContextRows(const TRunContext& context);
