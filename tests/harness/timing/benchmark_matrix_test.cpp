// Every run under every precision and rounding control: sweep lengths and guard quotient.
// The start-up setting is covered by benchmark_test.cpp.
#include <string>
#include <tuple>
#include <vector>

#include "harness/benchmark_cases.h"
#include "x87_fixture.h"

namespace {

class BenchmarkMatrixTest : public X87Test,
                            public ::testing::WithParamInterface<std::tuple<TRunCase, unsigned, unsigned>> {};

TEST_P(BenchmarkMatrixTest, SweepLengthAndQuotientFollowTheControlWord) {
  const auto& [run, precision, rounding] = GetParam();
  Apply(precision, rounding);
  const TBenchmarkResult result = run.run(ReadClock);
  EXPECT_EQ(result.steps, run.sweeps * StepsPerSweep(run.singleWidth, precision, rounding));
  EXPECT_EQ(result.quotient, run.quotient);
  EXPECT_GE(result.figure, 0.0);
}

// Every combination but the start-up one (pcExtended, rmNearest).
std::vector<std::tuple<TRunCase, unsigned, unsigned>> MatrixCases() {
  std::vector<std::tuple<TRunCase, unsigned, unsigned>> cases;
  for (const TRunCase& run : RunCases)
    for (unsigned precision : AllPrecisions)
      for (unsigned rounding : AllRoundings)
        if (precision != pcExtended || rounding != rmNearest) cases.emplace_back(run, precision, rounding);
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<TRunCase, unsigned, unsigned>>& info) {
  const auto& [run, precision, rounding] = info.param;
  return std::string(run.name) + "_" + ControlName(precision, rounding);
}

INSTANTIATE_TEST_SUITE_P(AllControls, BenchmarkMatrixTest, ::testing::ValuesIn(MatrixCases()), CaseName);

}  // namespace
