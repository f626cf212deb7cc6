// Shards: a random case run or an exhaustive run divided into N equal parts that run apart (on
// the nodes of a batch system, say) and merge into the record of the whole run. A part is named
// on the command line or taken from the environment a batch system gives each of its tasks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"

// Part K (1-based) of N equal parts of a run.
struct TShard {
  std::uint64_t index = 1;
  std::uint64_t of = 1;
  friend bool operator==(const TShard&, const TShard&) = default;
};

// What is wrong with a shard's text or the environment that names it, or with a shard for the
// run it divides ("more parts than cases"); the front end says which option it was given to.
class TShardError : public TWorkbenchError {
 public:
  using TWorkbenchError::TWorkbenchError;
};

// What names the shard:
//   "K/N"          part K of N, 1 <= K <= N (GNU parallel: {#}/N)
//   "slurm"        a task of a Slurm array job: K = (SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN) /
//                  SLURM_ARRAY_TASK_STEP (1 when unset) + 1, N = SLURM_ARRAY_TASK_COUNT
//   "indexed/N"    a pod of a Kubernetes Indexed Job: K = JOB_COMPLETION_INDEX + 1 (the index
//                  counts from 0)
// Every number is decimal from 0 to 2^64 - 1. A number past it, a malformed text, a variable
// that is not set or a K outside 1 to N throw TShardError saying which. `environment` looks a
// variable up, null when it is not set (ProcessEnvironment: this process's, by getenv).
using TEnvironment = std::function<const char*(const char* name)>;
TShard ParseShard(std::string_view text, const TEnvironment& environment);
const char* ProcessEnvironment(const char* name);

// The shard's first item and the item after its last, of `total` items: [(K-1)T/N, KT/N).
std::uint64_t ShardBegin(const TShard& shard, std::uint64_t total);
std::uint64_t ShardEnd(const TShard& shard, std::uint64_t total);

// A shard that would hold no item of `total` (more parts than items) throws TShardError "more
// parts than ITEMS" (`items`: what the run divides, "cases" or "patterns").
void RequireItemsInShard(const TShard& shard, std::uint64_t total, const char* items);

// The shards of the parts to merge, each named by its file: they must be 1 to N of one N, each
// once. TWorkbenchError naming the part otherwise (a part that is no shard, of another N, given
// twice, or a shard missing).
void CheckShards(const std::vector<std::string>& names, const std::vector<std::optional<TShard>>& shards);
