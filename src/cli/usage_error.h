// Unusable command-line input found after parsing (an unknown label, a source's bad option
// value): reported on stderr with exit status 2.
#pragma once

#include <stdexcept>

class TUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
