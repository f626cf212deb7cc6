// The threads of case and exhaustive runs follow what the job was given: the CPUs of its
// affinity mask (taskset), a cgroup's CPU quota, or -j N; the count reported is the count used.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sched.h>
#include <unistd.h>

#include "cli_test_support.h"

namespace {

namespace fs = std::filesystem;

// Asks for `--json` because ThreadsOf parses the report. The arguments hold no spaces or shell
// characters, which the cgroup test relies on when it joins them into one command line.
const std::vector<std::string> RandomRun{"validate", "--cases", "random",         "--count",
                                         "300000",   "--json",  "RoundDoubleIbis"};

unsigned ThreadsOf(const TProcessResult& run) {
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  return ParseJson(run)["results"][0]["threads"].get<unsigned>();
}

// Counts the CPUs this process may run on, which a child inherits, not those of the machine. A
// failed call counts as 1, so both tests then skip.
unsigned AffinityCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set)) : 1;
}

TEST(CliThreads, FollowTheAffinityMaskAndTheOption) {
  if (AffinityCpus() < 2) GTEST_SKIP() << "this process may run on one CPU only";
  std::vector<std::string> pinned{"-c", "0,1", ROUNDBENCH_CLI};
  pinned.insert(pinned.end(), RandomRun.begin(), RandomRun.end());
  EXPECT_EQ(ThreadsOf(RunProcess("/usr/bin/taskset", pinned)), 2u);
  std::vector<std::string> exhaustive{"-c",           "0,1",      ROUNDBENCH_CLI, "validate",
                                      "--exhaustive", "--stride", "65537",        "RoundSingleIbis"};
  const TProcessResult checked = RunProcess("/usr/bin/taskset", exhaustive);
  EXPECT_EQ(checked.exitStatus, 0) << checked.err;
  EXPECT_NE(checked.out.find("values checked on 2 threads"), std::string::npos) << checked.out;

  std::vector<std::string> given = RandomRun;
  // Goes in right after the command name, giving `validate -j 3 --cases ...`, so index 2 is the
  // thread count that is replaced below.
  given.insert(given.begin() + 1, {"-j", "3"});
  EXPECT_EQ(ThreadsOf(Cli(given)), 3u);
  given[2] = "0";
  const TProcessResult none = Cli(given);
  EXPECT_EQ(none.exitStatus, 2);
  EXPECT_NE(none.err.find("--threads"), std::string::npos) << none.err;
}

// A cgroup of its own with a quota of two CPUs, on the v2 hierarchy where it has the cpu
// controller, else on v1's cpu hierarchy; removed after.
class TQuotaCgroup {
 public:
  TQuotaCgroup() {
    const std::string name = "roundbench-threads-test-" + std::to_string(::getpid());
    const fs::path v2 = "/sys/fs/cgroup", v1 = "/sys/fs/cgroup/cpu";
    // The order matters: a child group has a `cpu.max` only once the parent's
    // `cgroup.subtree_control` enables the cpu controller. The quota is 200000 us of CPU time in
    // each period of 100000 us, so 200000 / 100000 = 2 CPUs.
    if (Holds(v2 / "cgroup.controllers", "cpu") && Write(v2 / "cgroup.subtree_control", "+cpu") &&
        fs::create_directory(v2 / name, error_) && Write(v2 / name / "cpu.max", "200000 100000")) {
      folder_ = v2 / name;
    } else if (fs::exists(v1 / "cpu.cfs_quota_us") && fs::create_directory(v1 / name, error_) &&
               Write(v1 / name / "cpu.cfs_quota_us", "200000")) {
      folder_ = v1 / name;
    } else {
      // A folder may have been made before its quota was refused; folder_ stays empty, which tells
      // the test to skip.
      if (fs::exists(v2 / name)) fs::remove(v2 / name, error_);
      if (fs::exists(v1 / name)) fs::remove(v1 / name, error_);
    }
  }
  // A cgroup's folder can be removed only once no process is in it, so the run must have ended by
  // now.
  ~TQuotaCgroup() {
    if (!folder_.empty()) fs::remove(folder_, error_);
  }
  const fs::path& Folder() const { return folder_; }

 private:
  // Compares whole words, so `cpuset` alone does not count as `cpu`.
  static bool Holds(const fs::path& file, const std::string& word) {
    std::ifstream in(file);
    for (std::string w; in >> w;)
      if (w == word) return true;
    return false;
  }
  static bool Write(const fs::path& file, const std::string& text) {
    std::ofstream out(file);
    // The kernel accepts or refuses the value at the write itself, so the flush has to come before
    // the stream's state is read.
    out << text << std::flush;
    return static_cast<bool>(out);
  }
  fs::path folder_;
  std::error_code error_;
};

TEST(CliThreads, FollowACgroupCpuQuota) {
  // With three CPUs or more, a count of 2 can come only from the quota, not from the affinity
  // mask.
  if (AffinityCpus() < 3) GTEST_SKIP() << "this process may run on fewer than three CPUs";
  const TQuotaCgroup cgroup;
  if (cgroup.Folder().empty())
    GTEST_SKIP() << "no cgroup with a CPU quota can be made here (not root, or neither cgroup v2 with the cpu "
                    "controller delegated nor cgroup v1's cpu hierarchy is mounted writable)";
  // The shell moves itself into the group and then becomes the program by `exec`, under the same
  // process id, so the quota holds from the program's first instruction. If the move fails, `&&`
  // keeps the program from running outside the group.
  std::string command = "echo $$ > " + (cgroup.Folder() / "cgroup.procs").string() + " && exec " ROUNDBENCH_CLI;
  for (const std::string& argument : RandomRun) command += " " + argument;
  const TProcessResult run = RunProcess("/bin/sh", {"-c", command});
  EXPECT_EQ(ThreadsOf(run), 2u) << cgroup.Folder();
}

}  // namespace
