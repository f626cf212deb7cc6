// --shard's text: parsed here, with this process's environment, and every refusal of a shard
// (its text, its environment, a run it cannot divide) said as one of the option.
#pragma once

#include <string>

#include "cli/program.h"
#include "harness/shards/shards.h"

// Runs `run()`; a TShardError it throws becomes the error "--shard TEXT: what is wrong".
template <typename Run>
auto WithShardOption(const std::string& text, Run run) {
  return NamingOption<TShardError>("--shard " + text, run);
}

inline TShard ParseShardOption(const std::string& text) {
  return WithShardOption(text, [&] { return ParseShard(text, ProcessEnvironment); });
}
