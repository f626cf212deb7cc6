// The six benchmark runs as test parameters, with the sweep lengths they must make.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "core/control_word.h"
#include "harness/timing/benchmark.h"

struct TRunCase {
  const char* name;
  TBenchmarkResult (*run)(TClockFunction);
  int sweeps;             // test values swept one after the other
  bool singleWidth;       // the test value is a Single
  std::int64_t quotient;  // I1 div I2 after the last step
};

inline constexpr TRunCase RunCases[] = {
    {"Extended", BenchmarkExtended, 7, false, 1}, {"ExtendedRTL", BenchmarkExtendedRTL, 7, false, 1},
    {"Double", BenchmarkDouble, 1, false, -1},    {"DoubleRTL", BenchmarkDoubleRTL, 1, false, -1},
    {"Single", BenchmarkSingle, 1, true, -1},     {"SingleRTL", BenchmarkSingleRTL, 1, true, -1},
};

inline std::ostream& operator<<(std::ostream& out, const TRunCase& run) { return out << run.name; }

// Steps of one sweep from 1e-35 to 1e17 by 1.000005. A product rounded to 24 bits lands on the
// Single sweep's values whatever X's width; otherwise the sweep does not depend on the rounding.
inline std::int64_t StepsPerSweep(bool singleWidth, unsigned precision, unsigned rounding) {
  if (!singleWidth && precision != pcSingle) return 23914469;
  switch (rounding) {
    case rmNearest:
      return 23915694;
    case rmUp:
      return 23710300;
    default:
      return 24121080;  // rmDown, rmTruncate: every value is positive
  }
}

inline std::string ControlName(unsigned precision, unsigned rounding) {
  static const char* const precisions[] = {"pcSingle", "reserved", "pcDouble", "pcExtended"};
  static const char* const roundings[] = {"rmNearest", "rmDown", "rmUp", "rmTruncate"};
  return std::string(precisions[precision]) + "_" + roundings[rounding];
}
