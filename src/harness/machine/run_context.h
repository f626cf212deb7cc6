// The record of where and how a benchmark ran, kept in every benchmark and rank JSON: the
// machine (harness/machine_context.h), the pinned CPU, the control word, the date and time and
// the program's version.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// Read when called: the control word last written (the settings applied).
nlohmann::ordered_json RunContextJson(std::optional<int> pinnedCpu);

// "name: value" lines of the same record, for a report page.
std::vector<std::string> RunContextLines(const nlohmann::ordered_json& context);
