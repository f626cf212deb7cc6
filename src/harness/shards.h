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

// Part K (1-based) of N equal parts of a run.
struct TShard {
  std::uint64_t index = 1;
  std::uint64_t of = 1;
  friend bool operator==(const TShard&, const TShard&) = default;
};

// What names the shard:
//   "K/N"          part K of N, 1 <= K <= N (GNU parallel: --shard {#}/N)
//   "slurm"        a task of a Slurm array job: K = (SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN) /
//                  SLURM_ARRAY_TASK_STEP (1 when unset) + 1, N = SLURM_ARRAY_TASK_COUNT
//   "indexed/N"    a pod of a Kubernetes Indexed Job: K = JOB_COMPLETION_INDEX + 1 (the index
//                  counts from 0)
// Every number is decimal from 0 to 2^64 - 1. A number past it, a malformed text, a variable
// that is not set or a K outside 1 to N throw TWorkbenchError saying which. `environment` looks
// a variable up (getenv), null when it is not set.
using TEnvironment = std::function<const char*(const char* name)>;
TShard ParseShard(std::string_view text, const TEnvironment& environment);
TShard ParseShard(std::string_view text);  // from this process's environment


// The first item and the number of items of the shard of `total` items: [(K-1)T/N, KT/N).
std::uint64_t ShardBegin(const TShard& shard, std::uint64_t total);
std::uint64_t ShardEnd(const TShard& shard, std::uint64_t total);

// The shards of the parts to merge, each named by its file: they must be 1 to N of one N, each
// once. TWorkbenchError naming the part otherwise (a part that is no shard, of another N, given
// twice, or a shard missing).
void CheckShards(const std::vector<std::string>& names, const std::vector<std::optional<TShard>>& shards);
