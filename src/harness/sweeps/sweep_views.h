// The views of validate's default run (sweep_run.h): its text lines, its JSON and its JUnit
// results.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/report/junit_xml.h"
#include "harness/sweeps/sweep_run.h"

// A sweep's detail ("geometric sweep: 1234 values tested, all agreed", or its first
// disagreement: the shortest decimal text and the bits of the value, whether it was the
// negation, the reference's and the candidate's results).
std::string SweepDetailText(std::string_view name, TSweepWidth width, const std::optional<TSweepReport>& sweep);

// An entry's lines as it finishes in `run`: the report line (--matrix: the control word's
// column first); with `verbose` a line per sweep and one for the edge cases, indented; the
// unit's fault on the edge cases once per width and control word.
std::vector<std::string> SweepEntryLines(const TSweepEntry& entry, const TSweepRun& run, bool verbose);

nlohmann::ordered_json SweepRunJson(const TSweepRun& run);

// An entry as a JUnit test case: failed with its first failing part's detail, an error for a run
// stopped by a change of the unit or a routine that gave no result, skipped (not trusted) where
// the unit is at fault.
TJUnitSuite SweepRunJUnit(const TSweepRun& run);
