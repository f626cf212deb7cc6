// roundbench-unit under valgrind's emulated x87 (no flag raised, 53 significand bits): its kinds
// reported with exit status 3; a known-failures file of exactly those kinds gives exit 0.
#include <gtest/gtest.h>

#include "unit_test_support.h"

namespace {

// valgrind's x87 (no flag raised, 53 bits, no FBSTP: its group crashes, the rest is reported):
// its kinds with exit 3; the known-failures file of exactly those kinds gives exit 0, each line
// known; a listed kind that does not occur is fixed.
TEST(StaticUnitUnderValgrind, ItsKindsKnownOrNot) {
  if (access(VALGRIND_PROGRAM, X_OK) != 0) GTEST_SKIP() << "valgrind is not installed";
  const std::vector<std::string> base{"--tool=none", "-q", ROUNDBENCH_UNIT, "--count", "50"};
  auto arguments = base;
  arguments.push_back("--json");
  const TProcessResult run = RunProcess(VALGRIND_PROGRAM, arguments);
  EXPECT_EQ(run.exitStatus, 3) << run.err;
  std::set<std::string> kinds;
  for (const std::string& line : KindLines(ParseJson(run))) kinds.insert(line.substr(line.rfind(' ') + 1));
  std::set<std::string> expected;
  for (const std::string& line : FixtureLines("valgrind.known-failures"))
    expected.insert(line.substr(line.rfind(' ') + 1));
  EXPECT_EQ(kinds, expected);

  TTemporaryFolder folder;
  const std::string known = folder / "known";
  std::ofstream(known) << ReadFile(Fixture("valgrind.known-failures")) << "FISTP m64 double spurious-IE\n";
  arguments = base;
  arguments.insert(arguments.end(), {"--known-failures", known});
  const TProcessResult marked = RunProcess(VALGRIND_PROGRAM, arguments);
  EXPECT_EQ(marked.exitStatus, 0) << marked.out << marked.err;
  const auto lines = Lines(marked.out);
  std::size_t knownLines = 0, fixedLines = 0;
  for (const std::string& line : lines) {
    knownLines += line.ends_with(": known");
    fixedLines += line.ends_with(": fixed (it no longer occurs)");
  }
  EXPECT_EQ(knownLines, FixtureLines("valgrind.known-failures").size()) << marked.out;
  EXPECT_EQ(fixedLines, 1u) << marked.out;
  const std::size_t appended = Lines(ReadFile(Fixture("valgrind.known-failures"))).size() + 1;
  EXPECT_NE(marked.out.find("line " + std::to_string(appended) + ": FISTP m64 double spurious-IE: fixed"),
            std::string::npos)
      << marked.out;
}

}  // namespace
