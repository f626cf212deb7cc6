/*
 * Reads a K/N shard, works out which items it covers, and checks that the shards given for a merge
 * make up one whole run. The bounds are computed from K, N and the total alone, so parts running
 * apart agree on them without communicating.
 */
#include "harness/shards.h"

#include <charconv>
#include <set>
#include <string_view>

#include "core/errors.h"

TShard ParseShard(const std::string& text) {
  TShard shard;
  const auto slash = text.find('/');
  // The whole of `digits` must be consumed, so "3x/4" and "1/2/3" are refused.
  const auto number = [](std::string_view digits, std::uint64_t& value) {
    return !digits.empty() &&
           std::from_chars(digits.data(), digits.data() + digits.size(), value).ptr == digits.data() + digits.size();
  };
  if (slash == std::string::npos || !number(std::string_view(text).substr(0, slash), shard.index) ||
      !number(std::string_view(text).substr(slash + 1), shard.of) || shard.index < 1 || shard.index > shard.of)
    throw TWorkbenchError("--shard " + text + ": expected K/N with 1 <= K <= N");
  return shard;
}

// The product is taken in 128 bits because total * (K - 1) can exceed 64. With 10 items in 3 parts
// the ranges are [0, 3), [3, 6) and [6, 10): each end is the next begin, and rounding down leaves
// no gap.
std::uint64_t ShardBegin(const TShard& shard, std::uint64_t total) {
  return static_cast<std::uint64_t>(static_cast<unsigned __int128>(total) * (shard.index - 1) / shard.of);
}
std::uint64_t ShardEnd(const TShard& shard, std::uint64_t total) {
  return static_cast<std::uint64_t>(static_cast<unsigned __int128>(total) * shard.index / shard.of);
}

void CheckShards(const std::vector<std::string>& names, const std::vector<std::optional<TShard>>& shards) {
  std::set<std::uint64_t> seen;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!shards[i]) throw TWorkbenchError(names[i] + ": not the JSON of a run with --shard");
    if (shards[i]->of != shards[0]->of)
      throw TWorkbenchError(names[i] + ": a shard of " + std::to_string(shards[i]->of) + " parts, " + names[0] +
                            " one of " + std::to_string(shards[0]->of));
    if (!seen.insert(shards[i]->index).second)
      throw TWorkbenchError(names[i] + ": shard " + std::to_string(shards[i]->index) + " is given twice");
  }
  // The indexes in `seen` are distinct, so with each in 1 to N, a count of N means that none is
  // missing.
  if (seen.size() != shards[0]->of)
    throw TWorkbenchError("shards missing: " + std::to_string(seen.size()) + " of " + std::to_string(shards[0]->of) +
                          " parts given");
}
