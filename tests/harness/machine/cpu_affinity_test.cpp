/*
 * Checks pinning the calling thread to one CPU, the list of CPUs it may run on, and the text form
 * of such a list, in which runs of neighbours are joined. The pinning tests change the thread's
 * real affinity.
 */
#include "harness/machine/cpu_affinity.h"

#include <gtest/gtest.h>

#include <sched.h>

#include "core/errors.h"

namespace {

TEST(CpuAffinityTest, CpuListText) {
  struct {
    std::vector<int> cpus;
    const char* text;
  } const cases[] = {
      {{}, ""}, {{3}, "3"}, {{0, 1}, "0-1"}, {{0, 1, 2, 3, 6, 8, 9}, "0-3,6,8-9"}, {{1, 3, 5}, "1,3,5"},
  };
  for (const auto& c : cases) EXPECT_EQ(CpuListText(c.cpus), c.text);
}

// Restores the thread's affinity after each test.
class PinTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(sched_getaffinity(0, sizeof saved_, &saved_), 0); }
  void TearDown() override { sched_setaffinity(0, sizeof saved_, &saved_); }
  cpu_set_t saved_;
};

TEST_F(PinTest, RefusesCpusItMayNotRunOnAndKeepsTheAffinity) {
  const std::vector<int> allowed = AllowedCpus();
  ASSERT_FALSE(allowed.empty());
  // The bad numbers are a negative one, one past the highest allowed CPU, the first that a
  // cpu_set_t cannot hold, and one far beyond it; a refusal must leave the affinity as it was.
  for (int cpu : {-1, allowed.back() + 1, CPU_SETSIZE, 1 << 20}) {
    try {
      PinToCpu(cpu);
      ADD_FAILURE() << "pinned to CPU " << cpu;
    } catch (const TWorkbenchError& error) {
      EXPECT_EQ(error.what(), "CPU " + std::to_string(cpu) + " is not available (CPUs " + CpuListText(allowed) + ")");
    }
    EXPECT_EQ(AllowedCpus(), allowed);
  }
}

TEST_F(PinTest, PinsToOneAllowedCpu) {
  const int cpu = AllowedCpus().back();
  EXPECT_NO_THROW(PinToCpu(cpu));
  EXPECT_EQ(AllowedCpus(), std::vector<int>{cpu});
  EXPECT_EQ(sched_getcpu(), cpu);
}

}  // namespace
