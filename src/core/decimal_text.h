// Whole numbers of 64 bits from their decimal text, for options and environment variables.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

// Decimal digits only (no sign, no spaces), at most 2^64 - 1; nullopt otherwise. Parsers that
// convert on their own let a minus sign or a number past 2^64 - 1 through as 0, which would make
// an empty run that passes.
inline std::optional<std::uint64_t> DecimalUint64(std::string_view text) {
  std::uint64_t value = 0;
  // from_chars takes no sign and no space for an unsigned type, and refuses an overflow.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}
