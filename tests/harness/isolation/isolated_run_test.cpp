// One unit of work in a child process: its result comes back; a crash, an exit, an exception or a
// hang comes back as the reason, and the caller's own state is left as it was.
#include "harness/isolation/isolated_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

struct TPair {
  int a;
  double b;
};

int Counter = 0;

TEST(IsolatedRunTest, TheResultComesBackAndTheCallersMemoryIsUntouched) {
  Counter = 1;
  const TIsolated<TPair> run = RunIsolated<TPair>(
      [] {
        Counter = 42;
        return TPair{Counter, 2.5};
      },
      10);
  ASSERT_TRUE(run.result.has_value()) << run.failure;
  EXPECT_EQ(run.result->a, 42);
  EXPECT_EQ(run.result->b, 2.5);
  EXPECT_EQ(Counter, 1);

  // Text longer than a pipe holds at once.
  const std::string big(200000, 'x');
  const TIsolatedText text = RunIsolatedText([&big] { return big; }, 10);
  ASSERT_TRUE(text.result.has_value()) << text.failure;
  EXPECT_EQ(*text.result, big);
}

TEST(IsolatedRunTest, EveryWayOfNotReturningHasItsReason) {
  const struct {
    const char* name;
    std::function<std::string()> work;
    int limit;
    std::string failure;
  } cases[] = {
      {"segfault", [] { raise(SIGSEGV); return std::string(); }, 10, "the routine crashed (SIGSEGV)"},
      {"abort", [] { std::abort(); return std::string(); }, 10, "the routine crashed (SIGABRT)"},
      {"exit", [] { std::exit(3); return std::string(); }, 10, "the routine ended the process (status 3)"},
      {"exit 0", [] { std::exit(0); return std::string(); }, 10, "the routine ended the process (status 0)"},
      {"exception", []() -> std::string { throw std::runtime_error("Division by zero"); }, 10, "Division by zero"},
      {"hang", [] { for (;;) pause(); return std::string(); }, 1, "the routine did not finish within 1 s"},
  };
  for (const auto& c : cases) {
    const TIsolatedText run = RunIsolatedText(c.work, c.limit);
    EXPECT_FALSE(run.result.has_value()) << c.name;
    EXPECT_EQ(run.failure, c.failure) << c.name;
  }
}

}  // namespace
