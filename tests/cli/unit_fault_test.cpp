// The unit's fault reported end to end: under valgrind, whose x87 emulation raises no invalid
// flag on an out-of-range integer store and keeps only 53 significand bits in its registers, the
// reference disagrees with the store model, and `validate --exhaustive` and `validate --cases`
// say so, with exit status 3, although the candidate agrees with that reference everywhere; no
// line of such a run says "Passed".
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli_test_support.h"

namespace {

constexpr std::uint64_t Stride = 16777259;
const char* const Modes[] = {"nearest", "down", "up", "truncate"};

TProcessResult UnderValgrind(const std::vector<std::string>& arguments) {
  std::vector<std::string> all{"-q", "--error-exitcode=99", ROUNDBENCH_CLI};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return RunProcess(VALGRIND_PROGRAM, all, {{"LC_ALL=C"}});
}

TEST(CliUnitFault, AnEmulatedUnitWithoutTheInvalidFlagIsReportedAsFaulty) {
  const TProcessResult run =
      UnderValgrind({"validate", "--exhaustive", "--stride", std::to_string(Stride), "RoundSingleTern2"});
  EXPECT_EQ(run.exitStatus, 3) << run.out << run.err;
  EXPECT_EQ(run.err,
            "roundbench-cli: the x87 unit on this machine does not round as the architecture defines (the reference "
            "disagreed with the store model): no verdict of this run can be trusted\n");
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 10u) << run.out;
  EXPECT_EQ(lines[0], "RoundSingleTern2\tnot trusted: the x87 unit is at fault")
      << "the candidate agrees with the emulated reference";
  // The first strided pattern from 2^63 (0x5F000000) up is the first out-of-range one.
  char bits[16];
  std::snprintf(bits, sizeof bits, "0x%08llX",
                static_cast<unsigned long long>((0x5F000000 + Stride - 1) / Stride * Stride));
  for (std::size_t m = 0; m < 4; ++m) {
    const std::string& line = lines[6 + m];
    EXPECT_TRUE(
        line.starts_with("  " + std::string(Modes[m]) +
                         ": the x87 unit on this machine does not round as the architecture defines, at value "))
        << line;
    EXPECT_NE(line.find(std::string(" (") + bits +
                        "): reference -9223372036854775808 (invalid flag clear), model "
                        "-9223372036854775808 (invalid flag raised); "),
              std::string::npos)
        << line;
  }
}

// With 53 bits 0.5 + 2^-64, the neighbour of 0.5 among the Extended edge cases and their first
// case the unit gets wrong, is 0.5, a tie, which goes to 0 instead of 1 under round to nearest.
TEST(CliUnitFault, EdgeCasesShowTheUnitsLostSignificandBits) {
  const std::string junit = testing::TempDir() + "unit_fault_edges.xml";
  const TProcessResult run = UnderValgrind({"validate", "--cases", "edges", "--junit", junit, "RoundExtendedTern2"});
  EXPECT_EQ(run.exitStatus, 3) << run.out << run.err;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[0], "RoundExtendedTern2\tnot trusted: the x87 unit is at fault")
      << "the candidate agrees with the emulated reference";
  EXPECT_TRUE(
      lines[2].starts_with("  the x87 unit on this machine does not round as the architecture defines, at value "))
      << lines[2];
  EXPECT_NE(lines[2].find("(bits 0x3FFE8000000000000001) under extended/nearest: the architecture gives 1 "
                          "(invalid flag clear), the unit gave 0 (invalid flag clear)"),
            std::string::npos)
      << lines[2];
  EXPECT_EQ(run.err,
            "roundbench-cli: the x87 unit on this machine does not round as the architecture defines (the reference "
            "disagreed with the store model): no verdict of this run can be trusted\n");
  // In JUnit the candidate's case is skipped as not trusted, not passed.
  std::ifstream in(junit);
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(xml.find("<skipped message=\"not trusted: the x87 unit is at fault\">"), std::string::npos) << xml;
}

// A loaded routine's exhaustive check runs in its child process, watched, with the reference
// called alone: the unit's fault is still found there, and the JSON verdict is not "Passed".
TEST(CliUnitFault, TheUnitsFaultIsFoundInALoadedRoutinesWatchedRun) {
  // valgrind's memcheck warns of the padding of the result that the child sends back as bytes,
  // so its exit status is not made an error here.
  const TProcessResult run =
      RunProcess(VALGRIND_PROGRAM,
                 {"-q", ROUNDBENCH_CLI, "validate", "--exhaustive", "--stride", std::to_string(Stride), "--json",
                  "--load", std::string(ROUND_EXAMPLE_PATH) + ":RoundSingleExample:single"},
                 {{"LC_ALL=C"}});
  EXPECT_EQ(run.exitStatus, 3) << run.err;
  const json document = ParseJson(run);
  EXPECT_EQ(document["passed"], false);
  EXPECT_EQ(document["unitFault"], true);
  const json& result = document["results"][0];
  EXPECT_EQ(result["verdict"], "not trusted: the x87 unit is at fault");
  EXPECT_EQ(result["reportLine"], "RoundSingleExample\tnot trusted: the x87 unit is at fault");
  EXPECT_FALSE(result.contains("error")) << result.dump();
  for (const json& mode : result["modes"]) EXPECT_GT(mode["unitFaults"].get<int>(), 0) << mode.dump();
}

}  // namespace
