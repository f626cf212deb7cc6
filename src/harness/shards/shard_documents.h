// The JSON documents of the shards of one run, read back and merged into the record of the
// whole run: a random case run's or an exhaustive run's, as the documents say.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "harness/cases/case_run.h"
#include "harness/exhaustive/exhaustive_run.h"

// The whole run of the documents in `files` (each shard once, in any order): an exhaustive run's
// when the documents' "exhaustive" is true, a case run's otherwise. Throws TWorkbenchError naming
// the file for one that cannot be read or holds no such record, for parts of different kinds of
// run and for parts that are not the shards of one run.
std::variant<TCaseRunReport, TExhaustiveRun> MergeShardDocuments(const std::vector<std::string>& files);
