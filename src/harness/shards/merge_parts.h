// What every merge checks of its parts before it adds them up.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "harness/machine/run_origin.h"
#include "harness/shards/shards.h"

// The parts are shards 1 to N of one N, each once (CheckShards), of one version, CPU model and
// library (CheckSameOrigin); TWorkbenchError naming the part otherwise. `name(part)`,
// `shard(part)` and `origin(part)` read a part's file name, its shard and its origin.
template <typename Part, typename Name, typename Shard, typename Origin>
void CheckParts(const std::vector<Part>& parts, Name name, Shard shard, Origin origin) {
  std::vector<std::string> names;
  std::vector<std::optional<TShard>> shards;
  std::vector<TRunOrigin> origins;
  for (const Part& part : parts) {
    names.push_back(name(part));
    shards.push_back(shard(part));
    origins.push_back(origin(part));
  }
  CheckShards(names, shards);
  CheckSameOrigin(names, origins);
}
