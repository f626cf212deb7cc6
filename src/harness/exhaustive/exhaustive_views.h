// The views of an exhaustive run's record: its text lines and its JSON document, which merge
// reads back.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "harness/exhaustive/exhaustive_run.h"

// The texts of a result: a mode's (values checked, the first disagreement, time and throughput),
// the total's, and the words of a mode's first unit fault. `stoppedBefore`: an earlier mode
// stopped at a change of the unit, so this one did not run.
std::string ExhaustiveModeText(const TExhaustiveModeResult& mode, bool stoppedBefore = false);
std::string ExhaustiveTotalText(const TExhaustiveSingleResult& result);
std::string ExhaustiveUnitFaultText(const TExhaustiveModeResult& mode,
                                    const std::optional<std::string>& machine = std::nullopt);

// "0.52 s, 8.3 million values/s": in millions, thousands or units, whichever reads.
std::string ExhaustiveRateText(double seconds, double valuesPerSecond);

// An entry's lines: the report line (never "Passed" when `unitFault`), a line per mode, the total
// line and the unit's faults, indented.
std::vector<std::string> ExhaustiveEntryLines(const TExhaustiveEntry& entry, bool unitFault);
// Every entry's lines, in the run's order.
std::vector<std::string> ExhaustiveRunLines(const TExhaustiveRun& run);
// The report line of each entry alone, with its verdict in the run (what a merge prints).
std::vector<std::string> ExhaustiveVerdictLines(const TExhaustiveRun& run);

// The JSON of a run (what validate --exhaustive --json prints) and back; ExhaustiveRunFromJson
// throws TWorkbenchError for a document that is not the JSON of an exhaustive run.
// `unitFault`: the run found the unit at fault, so that the entry's verdict is not trusted.
nlohmann::ordered_json ExhaustiveEntryJson(const TExhaustiveEntry& entry, bool unitFault);
nlohmann::ordered_json ExhaustiveRunJson(const TExhaustiveRun& run);
TExhaustiveRun ExhaustiveRunFromJson(const nlohmann::json& document);
