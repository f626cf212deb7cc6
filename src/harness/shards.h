// Shards: a random case run or an exhaustive run divided into N equal parts that run apart (on
// the nodes of a batch system, say) and merge into the record of the whole run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Part K (1-based) of N equal parts of a run.
struct TShard {
  std::uint64_t index = 1;
  std::uint64_t of = 1;
  friend bool operator==(const TShard&, const TShard&) = default;
};

// "K/N" with 1 <= K <= N; TWorkbenchError otherwise.
TShard ParseShard(const std::string& text);

// The first item and the number of items of the shard of `total` items: [(K-1)T/N, KT/N).
std::uint64_t ShardBegin(const TShard& shard, std::uint64_t total);
std::uint64_t ShardEnd(const TShard& shard, std::uint64_t total);

// The shards of the parts to merge, each named by its file: they must be 1 to N of one N, each
// once. TWorkbenchError naming the part otherwise (a part that is no shard, of another N, given
// twice, or a shard missing).
void CheckShards(const std::vector<std::string>& names, const std::vector<std::optional<TShard>>& shards);
