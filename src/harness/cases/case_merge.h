// The records of the shards of a random case run merged into the record of the whole run.
#pragma once

#include <string>
#include <vector>

#include "harness/cases/case_run.h"

struct TCasePart {
  std::string name;  // its file, for the messages
  TCaseRunReport report;
};

// The shards 1 to N of one run, in any order: the cases checked and the disagreements added up,
// the first disagreement and the first unit disagreement of the lowest case kept, the times added
// and the most threads of any shard; the first error of an entry stays. TWorkbenchError naming
// the part for parts that are not the shards of one run.
TCaseRunReport MergeCaseRuns(const std::vector<TCasePart>& parts);
