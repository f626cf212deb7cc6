// The one check of options that take a number in a range, on their text.
#pragma once

#include <cstdint>

namespace CLI {
class Option;
}

// Lets `option` take only a number from `low` to `high`, the message naming the option and the
// range ("--cpu: '1.5' is not a whole number from 0 to 1023"). For a whole-number type the text
// is decimal digits alone (a '-' before them where the range has negative numbers): no sign, no
// point, no exponent, no white space, no number too large for the type; for double a finite
// number (no NaN, no infinity). Returns the option.
template <typename T>
CLI::Option* RequireNumberIn(CLI::Option* option, T low, T high);

extern template CLI::Option* RequireNumberIn<int>(CLI::Option*, int, int);
extern template CLI::Option* RequireNumberIn<unsigned>(CLI::Option*, unsigned, unsigned);
extern template CLI::Option* RequireNumberIn<std::uint64_t>(CLI::Option*, std::uint64_t, std::uint64_t);
extern template CLI::Option* RequireNumberIn<double>(CLI::Option*, double, double);
