// One unit of work in a child process: its result comes back; a crash, an exit, an exception or a
// hang comes back as the reason, and the caller's own state is left as it was.
#include "harness/isolation/isolated_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include "core/errors.h"

namespace {

struct TPair {
  int a;
  double b;
};

int Counter = 0;

// A static object whose destructor fails, as one does whose memory threads still at work use
// when exit() runs the destructors.
bool DestructorCrashes = false;
struct TCrashesAtExit {
  ~TCrashesAtExit() {
    if (DestructorCrashes) raise(SIGSEGV);
  }
} CrashesAtExit;

TEST(IsolatedRunTest, TheResultComesBackAndTheCallersMemoryIsUntouched) {
  Counter = 1;
  const TIsolated<TPair> run = RunIsolated<TPair>(
      [] {
        Counter = 42;
        return TPair{Counter, 2.5};
      },
      10);
  ASSERT_TRUE(run.result.has_value()) << run.failure.value_or("");
  EXPECT_EQ(run.result->a, 42);
  EXPECT_EQ(run.result->b, 2.5);
  EXPECT_EQ(Counter, 1);

  // Text longer than a pipe holds at once.
  const std::string big(200000, 'x');
  const TIsolated<std::string> text = RunIsolatedBytes([&big] { return big; }, 10);
  ASSERT_TRUE(text.result.has_value()) << text.failure.value_or("");
  EXPECT_EQ(*text.result, big);
}

// What a result holds that is not plain bytes (text, optional values, lists, maps, a struct
// naming its fields) comes back whole; bytes that are cut short or run over are refused.
struct TRich {
  TPair plain;
  std::optional<std::string> error;
  std::vector<std::optional<std::string>> notes;
  std::map<int, std::string> byWidth;
  std::pair<std::string, int> named;
  auto Fields() { return std::tie(plain, error, notes, byWidth, named); }
};

TEST(IsolatedRunTest, AResultThatIsNotPlainBytesComesBackWhole) {
  const TIsolated<TRich> run = RunIsolated<TRich>(
      [] {
        return TRich{{7, -0.5},
                     "the file is damaged",
                     {std::nullopt, "", std::string(70000, 'n')},
                     {{64, "double"}, {80, ""}},
                     {"x", 3}};
      },
      10);
  ASSERT_TRUE(run.result.has_value()) << run.failure.value_or("");
  EXPECT_EQ(run.result->plain.a, 7);
  EXPECT_EQ(run.result->plain.b, -0.5);
  EXPECT_EQ(run.result->error, "the file is damaged");
  EXPECT_EQ(run.result->notes, (std::vector<std::optional<std::string>>{std::nullopt, "", std::string(70000, 'n')}));
  EXPECT_EQ(run.result->byWidth, (std::map<int, std::string>{{64, "double"}, {80, ""}}));
  EXPECT_EQ(run.result->named, (std::pair<std::string, int>{"x", 3}));

  const std::string bytes = EncodeResult(std::vector<std::string>{"a", "bc"});
  EXPECT_EQ(DecodeResult<std::vector<std::string>>(bytes), (std::vector<std::string>{"a", "bc"}));
  for (const std::string& damaged : {bytes.substr(0, bytes.size() - 1), bytes + "x", std::string()})
    EXPECT_THROW(DecodeResult<std::vector<std::string>>(damaged), TWorkbenchError) << damaged.size();
}

TEST(IsolatedRunTest, EveryWayOfNotReturningHasItsReason) {
  const struct {
    const char* name;
    std::function<std::string()> work;
    int limit;
    std::string failure;
  } cases[] = {
      {"segfault",
       [] {
         raise(SIGSEGV);
         return std::string();
       },
       10, "the routine crashed (SIGSEGV)"},
      {"abort",
       [] {
         std::abort();
         return std::string();
       },
       10, "the routine crashed (SIGABRT)"},
      {"exit",
       [] {
         std::exit(3);
         return std::string();
       },
       10, "the routine ended the process (status 3)"},
      {"exit 0",
       [] {
         std::exit(0);
         return std::string();
       },
       10, "the routine ended the process (status 0)"},
      {"exit from a thread, destructors that crash",
       [] {
         DestructorCrashes = true;
         std::thread([] { std::exit(4); }).join();
         return std::string();
       },
       10, "the routine ended the process (status 4)"},
      {"exception", []() -> std::string { throw std::runtime_error("Division by zero"); }, 10, "Division by zero"},
      {"hang",
       [] {
         for (;;) pause();
         return std::string();
       },
       1, "the routine did not finish within 1 s"},
  };
  for (const auto& c : cases) {
    const TIsolated<std::string> run = RunIsolatedBytes(c.work, c.limit);
    EXPECT_FALSE(run.result.has_value()) << c.name;
    EXPECT_EQ(run.failure, c.failure) << c.name;
  }
}

// The child's writes to file descriptor 1, directly or through stdio, are counted, and none of
// them reaches the caller's standard output.
TEST(IsolatedRunTest, TheChildsStandardOutputIsCountedNotShared) {
  int caught[2];
  ASSERT_EQ(pipe(caught), 0);
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(caught[1], STDOUT_FILENO);
  const TIsolated<std::string> run = RunIsolatedBytes(
      [] {
        if (write(STDOUT_FILENO, "12345", 5) != 5) return std::string("short write");
        std::printf("abc");
        return std::string("done");
      },
      10);
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(caught[1]);
  char buffer[64];
  const ssize_t reached = read(caught[0], buffer, sizeof buffer);
  close(caught[0]);
  ASSERT_TRUE(run.result.has_value()) << run.failure.value_or("");
  EXPECT_EQ(*run.result, "done");
  EXPECT_EQ(run.outputBytes, 8u);
  EXPECT_EQ(reached, 0) << "the caller's stdout received the child's output";
  EXPECT_EQ(OutputNotice(8), "the routine wrote 8 bytes to standard output");
  EXPECT_EQ(OutputNotice(1), "the routine wrote 1 byte to standard output");
  EXPECT_EQ(OutputNotice(0), std::nullopt);
}

// A process the work starts is an error of the run, and none is left running afterwards: the
// pids of the copies are kept on a page shared with them.
TEST(IsolatedRunTest, ProcessesTheWorkStartsAreNamedAndEnded) {
  auto* copies = static_cast<pid_t*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(copies, MAP_FAILED);
  const struct {
    const char* name;
    std::function<std::string()> work;
    int limit;
    std::string failure;
  } cases[] = {
      {"busy copy",
       [copies] {
         const pid_t copy = fork();
         if (copy == 0)
           for (;;) {
           }
         copies[0] = copy;
         return std::string("done");
       },
       10, "the routine started a process that did not end"},
      {"copy that returns",
       [copies] {
         if (const pid_t copy = fork(); copy != 0) copies[0] = copy;
         return std::string("done");
       },
       10, "the routine forked the process"},
      {"busy copy of a hang",
       [copies] {
         const pid_t copy = fork();
         if (copy == 0)
           for (;;) {
           }
         copies[0] = copy;
         for (;;) pause();
         return std::string();
       },
       1, "the routine did not finish within 1 s"},
      // The copy leaves the group and the session, and leaves a sleeper behind as it ends: the
      // sleeper comes back to the caller, the subreaper, and is ended there.
      {"sleeper of a copy in a session of its own",
       [copies] {
         if (fork() == 0) {
           setsid();
           if (const pid_t sleeper = fork(); sleeper == 0) {
             for (;;) pause();
           } else {
             copies[0] = sleeper;
           }
           _exit(0);
         }
         while (copies[0] == 0) usleep(1000);
         return std::string("done");
       },
       10, "the routine started a process that did not end"},
  };
  for (const auto& c : cases) {
    copies[0] = 0;
    const TIsolated<std::string> run = RunIsolatedBytes(c.work, c.limit);
    EXPECT_FALSE(run.result.has_value()) << c.name;
    EXPECT_EQ(run.failure, c.failure) << c.name;
    ASSERT_GT(copies[0], 0) << c.name;
    EXPECT_NE(kill(copies[0], 0), 0) << c.name << ": the copy still exists";
  }
  munmap(copies, 4096);
}

// A signal the caller ignores (as nohup ignores SIGHUP) does not end it while a child runs.
TEST(IsolatedRunTest, AnIgnoredSignalStaysIgnored) {
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &ignore, &before);
  const TIsolated<std::string> run = RunIsolatedBytes(
      [] {
        kill(getppid(), SIGHUP);
        usleep(100000);
        return std::string("done");
      },
      10);
  struct sigaction after {};
  sigaction(SIGHUP, &before, &after);
  EXPECT_EQ(run.result, "done") << run.failure.value_or("");
  EXPECT_EQ(after.sa_handler, SIG_IGN);
}

}  // namespace
