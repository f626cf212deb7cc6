// An exhaustive run: Single candidates checked against the reference on every bit pattern (or
// every stride-th one) under each of the four rounding modes (exhaustive_single.h), each in a
// child process of its own when it comes from outside the program. Its views (lines, JSON read
// back to merge the records of the shards of a run, JUnit) are in exhaustive_views.h and
// exhaustive_junit.h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/exhaustive/exhaustive_single.h"
#include "harness/machine/run_origin.h"
#include "harness/progress.h"
#include "harness/routine.h"
#include "harness/shards/shards.h"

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

  bool Passed() const;  // every candidate agreed everywhere
  // An entry's verdict in this run: never "Passed" in a run whose unit is at fault.
  std::string_view Verdict(const TExhaustiveEntry& entry) const;
  bool UnitFaulty() const;  // the reference disagreed with the store model somewhere
  bool Failed() const;      // a check gave no result
};

struct TExhaustiveRequest {
  std::vector<TRoutine> candidates;  // Single ones only
  std::uint64_t stride = 1;
  std::optional<TShard> shard;
  unsigned threads = 0;  // 0: one per CPU the job was given
};

// Checks each candidate in turn (a shard of more parts than patterns throws TWorkbenchError);
// `progress` is told before each mode of each, `finished` given
// each entry as it is done (a front end prints it then).
TExhaustiveRun RunExhaustive(const TExhaustiveRequest& request, const TProgressReport& progress = {},
                             const std::function<void(const TExhaustiveEntry&)>& finished = {});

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
