// An exhaustive run: Single candidates checked against the reference on every bit pattern (or
// every stride-th one) under each of the four rounding modes (exhaustive_single.h), each in a
// child process of its own when it comes from outside the program. Its record has a JSON round
// trip, so that the records of the shards of a run merge into the record of the whole run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "harness/exhaustive/exhaustive_single.h"
#include "harness/progress.h"
#include "harness/routine.h"
#include "harness/machine/run_origin.h"
#include "harness/shards.h"

struct TExhaustiveEntry {
  std::string label;
  std::optional<TExhaustiveSingleResult> result;  // none when the check gave none
  std::optional<std::string> error;               // then why not
  // A merged run's unit faults: the machines of the parts they were found on ("the machine of
  // PART (HOST, CPU MODEL)"), since its parts ran on several; none for a run of this machine.
  std::optional<std::string> unitMachine = std::nullopt;
  bool Passed() const { return result && result->Passed() && !error; }
};

struct TExhaustiveRun {
  std::uint64_t stride = 1;
  std::optional<TShard> shard;        // the part of the patterns; none for all of them
  std::uint64_t patternsPerMode = 0;  // the patterns each mode covers (a shard: its own)
  unsigned threads = 0;               // the most threads an entry's check ran on
  std::vector<TExhaustiveEntry> entries;
  TRunOrigin origin;  // of a merged run: its first part's

  bool Passed() const;      // every candidate agreed everywhere
  bool UnitFaulty() const;  // the reference disagreed with the store model somewhere
  bool Failed() const;      // a check gave no result
};

struct TExhaustiveRequest {
  std::vector<TRoutine> candidates;  // Single ones only
  std::uint64_t stride = 1;
  std::optional<TShard> shard;
};

// Checks each candidate in turn; `progress` is told before each mode of each, `finished` given
// each entry as it is done (a front end prints it then).
TExhaustiveRun RunExhaustive(const TExhaustiveRequest& request, const TProgressReport& progress = {},
                             const std::function<void(const TExhaustiveEntry&)>& finished = {});

// The texts of a result: a mode's indented line (values checked, the first disagreement, time and
// throughput), the total line, and the words of a mode's first unit fault.
// `stoppedBefore`: an earlier mode stopped at a change of the unit, so this one did not run.
std::string ExhaustiveModeLine(const TExhaustiveModeResult& mode, bool stoppedBefore = false);
std::string ExhaustiveTotalLine(const TExhaustiveSingleResult& result);
std::string ExhaustiveUnitFaultText(const TExhaustiveModeResult& mode,
                                    const std::optional<std::string>& machine = std::nullopt);

// The JSON of a run (what validate --exhaustive --json prints) and back; ExhaustiveRunFromJson
// throws TWorkbenchError for a document that is not the JSON of an exhaustive run.
// `unitFault`: the run found the unit at fault, so that the entry's verdict is not trusted.
nlohmann::ordered_json ExhaustiveEntryJson(const TExhaustiveEntry& entry, bool unitFault);
nlohmann::ordered_json ExhaustiveRunJson(const TExhaustiveRun& run);
TExhaustiveRun ExhaustiveRunFromJson(const nlohmann::json& document);

// The records of the shards 1 to N of one run, each named by its file, as the record of the whole
// run: every mode's counts and times added up, the first disagreement and the first unit fault of
// the lowest pattern kept, the patterns per mode of all shards, the most threads of any. A
// candidate whose check gave no result in some shard has that error in the whole run.
// TWorkbenchError for parts that are not the shards of one run.
struct TExhaustivePart {
  std::string name;
  TExhaustiveRun run;
};
TExhaustiveRun MergeExhaustiveRuns(const std::vector<TExhaustivePart>& parts);
