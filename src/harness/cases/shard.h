// Shards: part K of N equal parts of a run (the case numbers of a random run, the patterns of an
// exhaustive one), named on the command line or taken from the environment a batch system gives
// each of its tasks.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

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

// The first item and the end of the shard of `total` items: [(K-1)T/N, KT/N).
std::uint64_t ShardBegin(const TShard& shard, std::uint64_t total);
std::uint64_t ShardEnd(const TShard& shard, std::uint64_t total);
