// End to end: loaded routines that write to standard output or start processes. The output of
// roundbench-cli stays its own (a JSON document still parses), and no process a routine started
// outlives the run, nor the child process of a run that roundbench-cli was stopped in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_test_support.h"

extern char** environ;

namespace {

const std::string Processes = PROCESS_ROUTINES_PATH;
const std::string Wrong = WRONG_ROUNDING_PATH;

// A link to `library` under a name of this test's own, so that the processes of its runs can be
// told from those of the tests running beside it by their command lines.
std::string OwnCopy(const std::string& library) {
  const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string link = testing::TempDir() + "rb_" + name + "_" + std::to_string(getpid()) + ".so";
  std::filesystem::remove(link);
  std::filesystem::create_symlink(library, link);
  return link;
}

// The running (not zombie) processes whose command line holds `marker`. Reading /proc while
// processes end can fail with "No such process" for the one that just went: the scan then starts
// again rather than throwing.
std::vector<pid_t> ProcessesWith(const std::string& marker) {
  for (int attempt = 0;; ++attempt) {
    std::vector<pid_t> found;
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error)) {
      const std::string name = entry->path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream cmdline(entry->path() / "cmdline"), stat(entry->path() / "stat");
      std::string arguments((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
      std::string status;
      std::getline(stat, status);
      const auto state = status.rfind(')');
      if (arguments.find(marker) == std::string::npos || state == std::string::npos ||
          status.substr(state + 2, 1) == "Z")
        continue;
      found.push_back(std::stoi(name));
    }
    if (!error) return found;
    if (attempt == 100) throw std::filesystem::filesystem_error("reading /proc", error);
  }
}

// No process of the runs is left, once those killed as the run ended have died (a signal takes a
// moment to be delivered); any that is left is killed so that it burns no core after the test.
void ExpectNoneLeft(const std::string& marker) {
  std::vector<pid_t> left = ProcessesWith(marker);
  for (int wait = 0; !left.empty() && wait < 500; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    left = ProcessesWith(marker);
  }
  EXPECT_TRUE(left.empty()) << left.size() << " processes of the run are still running";
  for (pid_t pid : left) kill(pid, SIGKILL);
}

// Each of the four JSON documents parses with a routine that writes to file descriptor 1 (or
// prints through stdio); the bytes it wrote are a warning on stderr, not a failure.
TEST(CliRoutineProcesses, ARoutinesOutputStaysOutOfTheJson) {
  const std::string writes = Processes + ":RoundSingleWrites:single";
  const std::string prints = Processes + ":RoundDoublePrints:double";
  const struct {
    std::vector<std::string> arguments;
    std::string label;
  } runs[] = {
      {{"validate", "--json", "--load", writes}, "RoundSingleWrites"},
      {{"validate", "--cases", "edges", "--json", "--load", prints}, "RoundDoublePrints"},
      {{"benchmark", "--repeat", "2", "--json", "--load", writes, "RoundSingleWrites"}, "RoundSingleWrites"},
      {{"rank", "--rounds", "6", "--json", "--load", prints}, "RoundDoublePrints"},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.arguments.front() + " " + r.arguments[1]);
    const TProcessResult run = Cli(r.arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const json document = ParseJson(run);
    EXPECT_TRUE(document.is_object());
    EXPECT_NE(run.err.find("roundbench-cli: warning: " + r.label + ": the routine wrote 15 bytes to standard output\n"),
              std::string::npos)
        << run.err;
  }
}

// A routine that forks a busy copy of itself: the run ends as soon as the routine's own work
// has, says what the routine did, and leaves no copy running.
TEST(CliRoutineProcesses, ABusyForkedCopyIsNamedAndEnded) {
  const std::string library = OwnCopy(Processes);
  const TProcessResult run = Cli({"validate", "--cases", "edges", "--time-limit", "3", "--load",
                                  library + ":RoundSingleForksBusy:single", "RoundSingleForksBusy", "RoundSingleTern2"});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"RoundSingleForksBusy\tFailed", "  edges: no result",
                                                      "RoundSingleTern2\tPassed", "  edges: 946 cases checked, all agreed"}));
  EXPECT_EQ(run.err, "roundbench-cli: RoundSingleForksBusy: the routine started a process that did not end\n");
  ExpectNoneLeft(library);
}

// A routine that forks and returns: both copies go on with the work; the run names the fork.
TEST(CliRoutineProcesses, AForkThatReturnsIsNamed) {
  const std::string library = OwnCopy(Processes);
  const TProcessResult run =
      Cli({"validate", "--cases", "edges", "--json", "--load", library + ":RoundSingleForksAndReturns:single"});
  EXPECT_EQ(run.exitStatus, 2);
  const json document = ParseJson(run);
  EXPECT_EQ(document["results"][0]["verdict"], "Failed");
  EXPECT_EQ(document["results"][0]["error"], "the routine forked the process");
  EXPECT_EQ(run.err, "roundbench-cli: RoundSingleForksAndReturns: the routine forked the process\n");
  ExpectNoneLeft(library);
  // rank names it too, though the fork is found only when its worker has ended.
  const TProcessResult rank = Cli({"rank", "--quiet", "--rounds", "6", "--load",
                                   library + ":RoundSingleForksAndReturns:single", "RoundSingleForksAndReturns"});
  EXPECT_EQ(rank.exitStatus, 2);
  EXPECT_EQ(rank.err, "roundbench-cli: RoundSingleForksAndReturns: the routine forked the process\n");
  ExpectNoneLeft(library);
}

// roundbench-cli ended by a signal while a routine runs in its child process: the child goes too.
TEST(CliRoutineProcesses, TheChildEndsWithTheProgram) {
  const std::string library = OwnCopy(Wrong);
  const std::vector<std::string> arguments{ROUNDBENCH_CLI, "validate", "--load", library + ":RoundSingleNeverReturns:single"};
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The program as a shell starts it: the three signals at their default and none blocked,
  // whatever the test runner left of them.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, signal);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const auto spawn = [&](pid_t& program) {
    return posix_spawn(&program, ROUNDBENCH_CLI, &actions, &attributes, argv.data(), environ);
  };
  pid_t program = 0;
  ASSERT_EQ(spawn(program), 0);
  // The program and its child, once the child has started.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ProcessesWith(library).size() != 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(ProcessesWith(library).size(), 2u);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    kill(program, signal);
    int status = 0;
    waitpid(program, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    ExpectNoneLeft(library);
    if (signal == SIGHUP) break;
    ASSERT_EQ(spawn(program), 0);
    while (ProcessesWith(library).size() != 2 && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(20))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(ProcessesWith(library).size(), 2u);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
}

}  // namespace
