// The machine record: its JSON and the rows of a page from a fixed record, and what a run reads.
#include "harness/machine/run_context.h"

#include <gtest/gtest.h>

#include <regex>

#include "core/version.h"

namespace {

TRunContext FixedContext(std::optional<int> pinnedCpu) {
  TRunContext context;
  context.machine.cpuModel = "Test CPU \"A\"";
  context.machine.cpuCount = 16;
  context.machine.tscHz = 2.5e9;
  context.machine.governor = "performance";
  context.machine.kernel = "Linux 6.1.0";
  context.pinnedCpu = pinnedCpu;
  context.controlWord = 0x37F;
  context.date = "2026-12-24T18:00:00Z";
  context.version = "1.2.3";
  return context;
}

TEST(RunContext, JsonAndRowsOfAFixedRecord) {
  const nlohmann::ordered_json json = RunContextJson(FixedContext(3));
  EXPECT_EQ(json.dump(),
            "{\"cpuModel\":\"Test CPU \\\"A\\\"\",\"cpuCount\":16,\"tscHz\":2500000000.0,\"governor\":\"performance\","
            "\"pinnedCpu\":3,\"kernel\":\"Linux 6.1.0\",\"controlWord\":\"0x037F\",\"date\":\"2026-12-24T18:00:00Z\","
            "\"version\":\"1.2.3\"}");
  const auto rows = RunContextRows(FixedContext(std::nullopt));
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"cpuModel", "Test CPU \"A\""}));
  EXPECT_EQ(rows[1], (std::pair<std::string, std::string>{"cpuCount", "16"}));
  EXPECT_EQ(rows[4], (std::pair<std::string, std::string>{"pinnedCpu", "null"}));
  EXPECT_EQ(rows[6], (std::pair<std::string, std::string>{"controlWord", "0x037F"}));
}

TEST(RunContext, ARunReadsThisMachineAndThisProgram) {
  const TRunContext context = ReadRunContext(std::nullopt);
  EXPECT_EQ(context.version, RoundbenchVersion);
  EXPECT_GT(context.machine.cpuCount, 0);
  EXPECT_TRUE(std::regex_match(context.date, std::regex("20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]Z")))
      << context.date;
}

}  // namespace
