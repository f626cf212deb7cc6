/*
 * Parses a shard's text, a TShardError rethrown under the option's name.
 */
#include "cli/shard_option.h"

TShard ParseShardOption(const std::string& text) {
  return WithShardOption(text, [&] { return ParseShard(text, ProcessEnvironment); });
}
