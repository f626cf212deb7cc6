// How busy the rest of the machine was: the kernel's CPU time read, and the others' share of it.
#include "harness/machine/machine_load.h"

#include <gtest/gtest.h>

namespace {

TEST(MachineLoad, ReadsTheMachinesLineOfProcStat) {
  // user nice system idle iowait irq softirq steal guest guest_nice
  const auto time = MachineCpuTimeOf("cpu  100 5 20 800 30 2 3 40 7 0\ncpu0 50 2 10 400 15 1 1 20 3 0\n");
  ASSERT_TRUE(time);
  EXPECT_EQ(time->busy, 100u + 5 + 20 + 2 + 3 + 40);
  EXPECT_EQ(time->total, time->busy + 800 + 30);
  for (const char* text : {"", "cpu0 1 2 3 4 5 6 7 8\n", "cpu  1 2 3 4 5 6 7\n", "cpu  1 2 x 4 5 6 7 8\n"})
    EXPECT_FALSE(MachineCpuTimeOf(text)) << text;
  // This machine's own is there, and counts on.
  const auto now = MachineCpuTime();
  ASSERT_TRUE(now);
  EXPECT_GT(now->total, now->busy);
}

TEST(MachineLoad, TheOthersShareLeavesTheRunsOwnCpuOut) {
  // Four CPUs for 100 ticks each: 400 in all.
  const TMachineCpuTime before{1000, 5000};
  struct TCase {
    std::uint64_t busy;  // of the 400 ticks
    double others;
  };
  for (const TCase& c : {TCase{100, 0.0}, TCase{400, 1.0}, TCase{250, 0.5}, TCase{50, 0.0}}) {
    const auto share = OtherCpusBusy(before, {before.busy + c.busy, before.total + 400}, 4);
    ASSERT_TRUE(share) << c.busy;
    EXPECT_DOUBLE_EQ(*share, c.others) << c.busy;
  }
  EXPECT_FALSE(OtherCpusBusy(before, before, 4));                                  // no time passed
  EXPECT_FALSE(OtherCpusBusy(before, {before.busy + 10, before.total + 400}, 1));  // no other CPU
}

}  // namespace
