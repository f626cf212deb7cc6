// The CPUs a job was given: quotas read from their files' texts, and the fewest of the affinity
// mask and every quota on the way up the cgroup tree, with the files given by a table.
#include "harness/machine/job_cpus.h"

#include <gtest/gtest.h>

#include <map>

#include <sched.h>

namespace {

TEST(JobCpus, QuotasRoundedUpAndNoneWhereUnlimited) {
  const std::pair<const char*, std::optional<unsigned>> v2[] = {
      {"max 100000\n", std::nullopt}, {"200000 100000\n", 2u},      {"150000 100000", 2u}, {"50000 100000\n", 1u},
      {"1000 100000\n", 1u},          {"100000 0\n", std::nullopt}, {"", std::nullopt},    {"x 100000\n", std::nullopt},
      {"-1 100000\n", std::nullopt}};
  for (const auto& [text, cpus] : v2) EXPECT_EQ(QuotaCpus(text), cpus) << text;
  EXPECT_EQ(QuotaCpus("-1\n", "100000\n"), std::nullopt);
  EXPECT_EQ(QuotaCpus("300000\n", "100000\n"), 3u);
  EXPECT_EQ(QuotaCpus("250000\n", "100000\n"), 3u);
}

TEST(JobCpus, TheFewestOfTheMaskAndEveryQuotaAbove) {
  const std::map<std::string, std::string> files = {
      {"/cg/cpu.max", "max 100000\n"},
      {"/cg/slurm/cpu.max", "800000 100000\n"},
      {"/cg/slurm/job_7/cpu.max", "max 100000\n"},
      {"/cg/slurm/job_7/step_0/cpu.max", "300000 100000\n"},
      {"/v1/docker/cpu.cfs_quota_us", "200000\n"},
      {"/v1/docker/cpu.cfs_period_us", "100000\n"},
      {"/v1/cpu.cfs_quota_us", "-1\n"},
      {"/v1/cpu.cfs_period_us", "100000\n"},
  };
  const auto read = [&](const std::string& file) -> std::optional<std::string> {
    const auto found = files.find(file);
    return found == files.end() ? std::nullopt : std::optional(found->second);
  };
  EXPECT_EQ(JobCpusOf(15, {}, read), 15u);
  EXPECT_EQ(JobCpusOf(0, {}, read), 1u) << "never less than one";
  EXPECT_EQ(JobCpusOf(15, {{true, "/cg", "/slurm/job_7/step_0"}}, read), 3u);
  EXPECT_EQ(JobCpusOf(2, {{true, "/cg", "/slurm/job_7/step_0"}}, read), 2u) << "the mask is tighter";
  EXPECT_EQ(JobCpusOf(15, {{true, "/cg", "/slurm/job_7/"}}, read), 8u) << "the quota above holds";
  EXPECT_EQ(JobCpusOf(15, {{true, "/cg", "/"}}, read), 15u);
  EXPECT_EQ(JobCpusOf(15, {{true, "/cg", "/elsewhere/deep"}}, read), 15u);
  EXPECT_EQ(JobCpusOf(15, {{false, "/v1", "/docker"}}, read), 2u);
  EXPECT_EQ(JobCpusOf(15, {{true, "/cg", "/slurm/job_7/step_0"}, {false, "/v1", "/docker"}}, read), 2u);
}

// This process's own: at least one, and no more than its affinity mask holds.
TEST(JobCpus, ThisProcessHasAtLeastOne) {
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  const unsigned cpus = JobCpus();
  EXPECT_GE(cpus, 1u);
  EXPECT_LE(cpus, static_cast<unsigned>(CPU_COUNT(&set)));
}

}  // namespace
