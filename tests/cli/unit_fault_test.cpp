// Under valgrind's emulated x87, which keeps only 53 significand bits in its registers, the
// reference is wrong itself: the case run must say that the unit is at fault (exit status 3)
// instead of passing the candidates that agree with the wrong reference.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_test_support.h"

namespace {

TEST(CliUnderValgrind, EdgesReportTheUnitsFault) {
  if (!std::filesystem::exists(VALGRIND)) GTEST_SKIP() << "valgrind is not installed (packages.txt lists it)";
  const TProcessResult run = RunProcess(VALGRIND, {"-q", "--error-exitcode=99", ROUNDBENCH_CLI, "validate", "--cases",
                                                   "edges", "RoundExtendedTern2"}, {{"LC_ALL=C"}});
  EXPECT_EQ(run.exitStatus, 3) << run.out << run.err;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  // The candidate agrees with the unit it runs on; the verdict is worthless, and said to be.
  EXPECT_EQ(lines[0], "RoundExtendedTern2\tPassed");
  // 0.5 + 2^-64 rounds to 1 under round to nearest; with 53 bits it is 0.5, a tie, and goes to 0.
  EXPECT_TRUE(lines[2].starts_with("  the x87 unit on this machine does not round as the architecture defines, at value "))
      << lines[2];
  EXPECT_NE(lines[2].find("(bits 0x3FFE8000000000000001) under extended/nearest: the architecture gives 1 "
                          "(invalid flag clear), the unit gave 0 (invalid flag clear)"),
            std::string::npos)
      << lines[2];
  EXPECT_NE(run.err.find("roundbench-cli: the x87 unit on this machine does not round as the architecture defines"),
            std::string::npos)
      << run.err;
}

}  // namespace
