// Options that take a whole number of 64 bits, checked on their text.
#pragma once

#include <cstdint>

namespace CLI {
class Option;
}

// Lets `option` take only decimal digits of a whole number from `least` to 2^64 - 1
// (DecimalUint64), the message naming the range. Returns the option.
CLI::Option* RequireWholeNumberFrom(CLI::Option* option, std::uint64_t least);
