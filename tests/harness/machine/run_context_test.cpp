// The machine record: its JSON and the rows of a page from a fixed record, and what a run reads;
// the origin of a merged run's parts.
#include "harness/machine/run_context.h"

#include <gtest/gtest.h>

#include <regex>

#include "core/version.h"
#include "harness/machine/run_origin.h"

namespace {

// The caller picks only the pinned CPU. The other values set here are constants, so the exact
// texts expected below do not depend on the machine running the test.
TRunContext FixedContext(std::optional<int> pinnedCpu) {
  TRunContext context;
  // The quotes in the name exercise JSON escaping: the dump holds them as \", while the row shows
  // them bare.
  context.machine.cpuModel = "Test CPU \"A\"";
  context.machine.cpuCount = 16;
  context.machine.tscHz = 2.5e9;
  context.machine.governor = "performance";
  context.machine.kernel = "Linux 6.1.0";
  context.pinnedCpu = pinnedCpu;
  context.controlWord = 0x37F;
  context.date = "2026-12-24T18:00:00Z";
  context.version = "1.2.3";
  // The space in the last argument makes the row quote it, whereas the JSON keeps each argument as
  // its own array element.
  context.commandLine = {"roundbench-cli", "rank", "--html", "my page.html"};
  return context;
}

TEST(RunContext, JsonAndRowsOfAFixedRecord) {
  const nlohmann::ordered_json json = RunContextJson(FixedContext(3));
  // An ordered_json dumps its keys in insertion order, so this text pins the order of the fields
  // as well as their values.
  EXPECT_EQ(json.dump(),
            "{\"cpuModel\":\"Test CPU \\\"A\\\"\",\"cpuCount\":16,\"tscHz\":2500000000.0,\"governor\":\"performance\","
            "\"pinnedCpu\":3,\"kernel\":\"Linux 6.1.0\",\"controlWord\":\"0x037F\",\"date\":\"2026-12-24T18:00:00Z\","
            "\"version\":\"1.2.3\",\"commandLine\":[\"roundbench-cli\",\"rank\",\"--html\",\"my page.html\"]}");
  const auto rows = RunContextRows(FixedContext(std::nullopt));
  using TRow = std::pair<std::string, std::string>;
  // The whole list is compared, so a row added, dropped or moved fails here. The indices 2 and 4
  // used below rest on this order.
  EXPECT_EQ(rows, (std::vector<TRow>{{"CPU", "Test CPU \"A\""},
                                     {"CPUs online", "16"},
                                     {"TSC", "2.500 GHz"},
                                     {"Frequency governor", "performance"},
                                     {"Pinned to", "not pinned"},
                                     {"Kernel", "Linux 6.1.0"},
                                     {"x87 control word", "0x037F"},
                                     {"Date", "2026-12-24 18:00:00 UTC"},
                                     {"roundbench version", "1.2.3"},
                                     {"Command line", "roundbench-cli rank --html 'my page.html'"}}));
  TRunContext pinned = FixedContext(3);
  pinned.machine.invariantTsc = false;
  EXPECT_EQ(RunContextRows(pinned)[2].second, "2.500 GHz, not invariant");
  EXPECT_EQ(RunContextRows(pinned)[4].second, "CPU 3");
}

TEST(RunContext, ShellTextQuotesWhatAShellWouldSplitOrExpand) {
  EXPECT_EQ(ShellCommandText({"roundbench-cli", "rank", "--load", "a.so:f:double:x", "--seconds=3"}),
            "roundbench-cli rank --load a.so:f:double:x --seconds=3");
  // An empty argument needs '' or it would vanish from the line. A single quote cannot stand
  // inside single quotes, so it's closes them, adds \' and reopens them: 'it'\''s'.
  EXPECT_EQ(ShellCommandText({"x", "", "a b", "it's", "$HOME", "a\nb"}), "x '' 'a b' 'it'\\''s' '$HOME' 'a\nb'");
}

TEST(RunContext, ARunReadsThisMachineAndThisProgram) {
  const TRunContext context = ReadRunContext(std::nullopt);
  EXPECT_EQ(context.version, RoundbenchVersion);
  // This test program started it.
  ASSERT_FALSE(context.commandLine.empty());
  // Only a part of the name is looked for, as the path before it depends on how the test was
  // started.
  EXPECT_NE(context.commandLine.front().find("harness"), std::string::npos) << context.commandLine.front();
  EXPECT_GT(context.machine.cpuCount, 0);
  // The match covers the whole text but checks its shape, not the calendar: month 19 would pass.
  // Seconds may begin with 6, which admits a leap second's 60.
  EXPECT_TRUE(
      std::regex_match(context.date, std::regex("20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]Z")))
      << context.date;
}

}  // namespace

// ---- the origin of a merged run's parts ----------------------------------------------------------

namespace {

// A run's origin records the command line that started it, and a record read back keeps it; one
// written before there was one reads back without it.
TEST(RunOrigin, KeepsTheCommandLineThroughItsJson) {
  const TRunOrigin origin = ReadRunOrigin({});
  EXPECT_EQ(origin.commandLine, ReadCommandLine());
  // With an empty command line the checks below would hold even if the field were lost.
  ASSERT_FALSE(origin.commandLine.empty());
  const nlohmann::ordered_json json = RunOriginJson(origin);
  EXPECT_EQ(json["commandLine"], nlohmann::ordered_json(origin.commandLine));
  EXPECT_EQ(RunOriginFromJson(nlohmann::json::parse(json.dump())).commandLine, origin.commandLine);
  nlohmann::json older = nlohmann::json::parse(json.dump());
  older.erase("commandLine");
  EXPECT_TRUE(RunOriginFromJson(older).commandLine.empty());
}

}  // namespace
