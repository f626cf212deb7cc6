// The views of benchmark's record (benchmark_record.h): the lines it prints and its JSON
// document, which `compare` reads back (file_comparison.h); its page is report_page.h's.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

#include "harness/ranking/benchmark_record.h"

// For a target without an error: the last run's report line (its figure text made under the
// control word loaded now, as the window makes it), with the spread of the nanoseconds per
// conversion and the indented lines of the costs when timed.
std::vector<std::string> BenchmarkTargetLines(const TBenchmarkRecord& record, std::size_t target);
// The rankings of the widths, after the targets' lines.
std::vector<std::string> BenchmarkRankingLines(const TBenchmarkRecord& record);

// For a target whose runs Failed(): "<label>: <message>", the error that stopped them, or the x87
// fault caught in one of them.
std::string BenchmarkTargetErrorText(const TBenchmarkRecord& record, std::size_t target);

// {"command": "benchmark", the machine record, the settings, every target's runs and figures,
// the rankings, the warnings}; the figure texts made under the control word loaded now.
nlohmann::ordered_json BenchmarkJson(const TBenchmarkRecord& record);
