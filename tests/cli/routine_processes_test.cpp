// End to end: loaded routines that write to standard output or start processes. The output of
// roundbench-cli stays its own (a JSON document still parses), and no process a routine started
// outlives the run, nor the child process of a run that roundbench-cli was stopped in.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli_test_support.h"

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

// A file of /proc/PID, or nothing once that process has gone: a read of a process that ended
// between the listing and the read fails with ESRCH (or ENOENT), which a stream would throw.
std::optional<std::string> ProcFile(const std::filesystem::path& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  std::string content;
  char buffer[4096];
  ssize_t count;
  while ((count = read(descriptor, buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<size_t>(count));
  close(descriptor);
  if (count < 0) return std::nullopt;
  return content;
}

// The running (not zombie) processes whose command line holds `marker`. A process that ends
// while /proc is read is not running: it is left out, and a listing that fails starts again.
std::vector<pid_t> ProcessesWith(const std::string& marker) {
  for (int attempt = 0;; ++attempt) {
    std::vector<pid_t> found;
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error)) {
      const std::string name = entry->path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::optional<std::string> arguments = ProcFile(entry->path() / "cmdline");
      if (!arguments || arguments->find(marker) == std::string::npos) continue;
      const std::optional<std::string> status = ProcFile(entry->path() / "stat");
      const auto state = status ? status->rfind(')') : std::string::npos;
      if (state == std::string::npos || status->substr(state + 2, 1) == "Z") continue;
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

// -o with a loaded routine that prints: the document in the file is the program's alone (no child
// process flushes a copy of it), and -q drops the warning about the routine's bytes.
TEST(CliRoutineProcesses, TheOutputFileAndQuietWithARoutineThatPrints) {
  const std::string prints = Processes + ":RoundDoublePrints:double";
  const std::string path = testing::TempDir() + "rb_quiet_" + std::to_string(getpid()) + ".json";
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet);
    std::vector<std::string> arguments{"validate", "--cases", "edges", "--json", "-o", path, "--load", prints};
    if (quiet) arguments.push_back("-q");
    const TProcessResult run = Cli(arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "");
    std::ifstream file(path);
    const json document = json::parse(file);
    EXPECT_EQ(document["results"].size(), 1u) << document.dump();
    const std::string warning =
        "roundbench-cli: warning: RoundDoublePrints: the routine wrote 15 bytes to standard output\n";
    EXPECT_EQ(run.err, quiet ? "" : warning);
  }
  std::remove(path.c_str());
}

// A routine that forks a busy copy of itself: the run ends as soon as the routine's own work
// has, says what the routine did, and leaves no copy running.
TEST(CliRoutineProcesses, ABusyForkedCopyIsNamedAndEnded) {
  const std::string library = OwnCopy(Processes);
  const TProcessResult run =
      Cli({"validate", "--cases", "edges", "--time-limit", "3", "--load", library + ":RoundSingleForksBusy:single",
           "RoundSingleForksBusy", "RoundSingleTern2"});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(Lines(run.out),
            (std::vector<std::string>{"RoundSingleForksBusy\tFailed", "  edges: no result", "RoundSingleTern2\tPassed",
                                      "  edges: 946 cases checked, all agreed"}));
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

// A routine whose copy leaves the run's process group and session (setsid) and leaves a sleeper
// behind: under every command that runs loaded routines, the run names it and no sleeper is
// left (the program is the sleeper's subreaper and ends it).
TEST(CliRoutineProcesses, ASleeperInASessionOfItsOwnIsNamedAndEnded) {
  const std::string library = OwnCopy(Processes);
  const std::string single = library + ":RoundSingleLeavesSleeper:single";
  const std::string doubled = library + ":RoundDoubleLeavesSleeper:double";
  const std::vector<std::vector<std::string>> runs = {
      {"validate", "--load", single},
      {"validate", "--cases", "edges", "--load", doubled},
      {"validate", "--exhaustive", "--stride", "65537", "--load", single},
      {"benchmark", "--load", single, "RoundSingleLeavesSleeper"},
      {"rank", "--rounds", "6", "--load", doubled},
  };
  for (const auto& arguments : runs) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    const TProcessResult run = Cli(arguments);
    EXPECT_EQ(run.exitStatus, 2) << run.err;
    EXPECT_NE(run.err.find("the routine started a process that did not end"), std::string::npos) << run.err;
    ExpectNoneLeft(library);
  }
}

// roundbench-cli ended by a signal while a routine runs in its child process: the child goes too.
TEST(CliRoutineProcesses, TheChildEndsWithTheProgram) {
  const std::string library = OwnCopy(Wrong);
  const std::vector<std::string> arguments{"validate", "--load", library + ":RoundSingleNeverReturns:single"};
  pid_t program = StartProcess(ROUNDBENCH_CLI, arguments);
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
    program = StartProcess(ROUNDBENCH_CLI, arguments);
    while (ProcessesWith(library).size() != 2 && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(20))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(ProcessesWith(library).size(), 2u);
  }
}

}  // namespace
