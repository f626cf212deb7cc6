/*
 * Reads frequency governors from a made-up sysfs tree in a scratch folder and checks the warning
 * built from them. The reader takes the root folder as an argument, so the results do not depend
 * on the machine's own CPUs.
 */
#include "harness/machine/cpu_governor.h"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

#include "scratch_folder.h"

namespace {

// A cpu directory in the sysfs layout: cpu<N>/cpufreq/scaling_governor.
class GovernorTest : public TScratchFolderTest {
 protected:
  void Write(int cpu, const std::string& content) {
    const auto dir = root_ / ("cpu" + std::to_string(cpu)) / "cpufreq";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "scaling_governor") << content;
  }

  const std::filesystem::path& root_ = dir_;
};

TEST_F(GovernorTest, ReadsEachCpusGovernor) {
  Write(0, "performance\n");
  Write(1, "powersave\n");
  Write(3, "");                                         // present but empty
  std::filesystem::create_directories(root_ / "cpu2");  // no cpufreq at all
  // CPU 4 has no folder at all; like the empty file of 3 and the bare folder of 2 it still gets an
  // entry, without a governor.
  const auto governors = ReadGovernors({0, 1, 2, 3, 4}, root_);
  ASSERT_EQ(governors.size(), 5u);
  const std::optional<std::string> expected[] = {"performance", "powersave", std::nullopt, std::nullopt, std::nullopt};
  for (int cpu = 0; cpu < 5; ++cpu) {
    EXPECT_EQ(governors[cpu].cpu, cpu);
    EXPECT_EQ(governors[cpu].governor, expected[cpu]) << cpu;
  }
}

TEST_F(GovernorTest, WarnsUnlessEveryCpuRunsPerformance) {
  for (int cpu = 0; cpu < 4; ++cpu) Write(cpu, "performance\n");
  EXPECT_EQ(GovernorWarning(ReadGovernors({0, 1, 2, 3}, root_)), std::nullopt);

  Write(1, "powersave\n");
  Write(2, "powersave\n");
  Write(5, "schedutil\n");
  // CPUs 0 and 3 run performance and are left out. The rest are grouped by governor in the order
  // of each group's first CPU: 1, then 4, then 5.
  EXPECT_EQ(GovernorWarning(ReadGovernors({0, 1, 2, 3, 4, 5, 6}, root_)),
            "CPU frequency governor is not \"performance\": powersave on CPU 1-2; unknown on CPU 4,6 "
            "(no cpufreq/scaling_governor); schedutil on CPU 5");
  EXPECT_EQ(GovernorWarning(ReadGovernors({7}, root_)),
            "CPU frequency governor is not \"performance\": unknown on CPU 7 (no cpufreq/scaling_governor)");
}

}  // namespace
