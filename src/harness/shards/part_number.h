// The numbers of a record read back from JSON to be merged (counts, case numbers, shards,
// threads): whole and non-negative, as the run wrote them, so that a part edited or damaged by
// hand ("checked": -5, 1e30, 2.5) is refused instead of being summed.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>

#include "core/errors.h"

// object[key] as a whole number from 0 to `most`; TWorkbenchError naming the key otherwise.
inline std::uint64_t PartNumber(const nlohmann::json& object, const char* key,
                                std::uint64_t most = std::numeric_limits<std::uint64_t>::max()) {
  const nlohmann::json& value = object.at(key);
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() > most)
    throw TWorkbenchError(std::string("\"") + key + "\" is " + value.dump() + ", not a whole number from 0 to " +
                          std::to_string(most));
  return value.get<std::uint64_t>();
}
