// The candidate runs with probe candidates in the slots: how the runs call a candidate.
#include <array>
#include <cstdint>

#include "core/candidates.h"
#include "core/round_unit.h"
#include "harness/benchmark_cases.h"
#include "harness/sweep_fixture.h"
#include "harness/timing/benchmark.h"

// Probe entry points: each passes the stack pointer at entry and the status word after FXAM of
// st(0) to its C++ body, leaving the candidate's own argument (xmm0 or the stack) untouched.
extern "C" {
std::int64_t ProbeExtended(long double value);
std::int64_t ProbeDouble(double value);
std::int64_t ProbeSingle(float value);
std::int64_t ProbeExtendedBody(std::uintptr_t entrySp, std::uint64_t fxamStatus, long double value);
std::int64_t ProbeDoubleBody(std::uintptr_t entrySp, std::uint64_t fxamStatus, double value);
std::int64_t ProbeSingleBody(std::uintptr_t entrySp, std::uint64_t fxamStatus, float value);
}

#define PROBE_ENTRY(name)                \
  "  .globl " #name                      \
  "\n"                                   \
  "  .type " #name ", @function\n" #name \
  ":\n"                                  \
  "  fxam\n"                             \
  "  fnstsw %ax\n"                       \
  "  movzwl %ax, %esi\n"                 \
  "  movq %rsp, %rdi\n"                  \
  "  jmp " #name                         \
  "Body\n"                               \
  "  .size " #name ", . - " #name "\n"

asm(".text\n" PROBE_ENTRY(ProbeExtended) PROBE_ENTRY(ProbeDouble) PROBE_ENTRY(ProbeSingle));

namespace {

struct TProbeLog {
  std::int64_t calls = 0;
  std::int64_t misaligned = 0;  // calls with rsp not 16-byte aligned at the call
  std::int64_t x87InUse = 0;    // calls with a value on the x87 register stack
  std::array<long double, 4> firstArguments{};
  std::array<std::int64_t, 2> callsAtClock{};  // calls made when the clock was read
  int clockReadings = 0;
};
TProbeLog Log;

void Record(std::uintptr_t entrySp, std::uint64_t fxamStatus, long double value) {
  // At entry the return address sits on a 16-byte boundary.
  if (entrySp % 16 != 8) ++Log.misaligned;
  // FXAM of an empty register: C3 and C0 set, C2 clear.
  if ((fxamStatus & 0x4500) != 0x4100) ++Log.x87InUse;
  if (Log.calls < static_cast<std::int64_t>(Log.firstArguments.size())) Log.firstArguments[Log.calls] = value;
  ++Log.calls;
  // A C function may leave anything in the caller-saved registers.
  asm volatile(
      "movq $-1, %%rcx\n\tmovq $-1, %%rdx\n\tmovq $-1, %%rsi\n\tmovq $-1, %%rdi\n\t"
      "movq $-1, %%r8\n\tmovq $-1, %%r9\n\tmovq $-1, %%r10\n\tmovq $-1, %%r11\n\t"
      "pcmpeqd %%xmm1, %%xmm1\n\tpcmpeqd %%xmm2, %%xmm2\n\tpcmpeqd %%xmm8, %%xmm8\n\tpcmpeqd %%xmm15, %%xmm15"
      :
      :
      : "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11", "xmm1", "xmm2", "xmm8", "xmm15");
}

TClockReading ProbeClock() {
  Log.callsAtClock[Log.clockReadings++ % 2] = Log.calls;
  return ReadClock();
}

}  // namespace

extern "C" std::int64_t ProbeExtendedBody(std::uintptr_t entrySp, std::uint64_t fxamStatus, long double value) {
  Record(entrySp, fxamStatus, value);
  return ReferenceRoundExtended(value);
}
extern "C" std::int64_t ProbeDoubleBody(std::uintptr_t entrySp, std::uint64_t fxamStatus, double value) {
  Record(entrySp, fxamStatus, value);
  return ReferenceRoundDouble(value);
}
extern "C" std::int64_t ProbeSingleBody(std::uintptr_t entrySp, std::uint64_t fxamStatus, float value) {
  Record(entrySp, fxamStatus, value);
  return ReferenceRoundSingle(value);
}

namespace {

class BenchmarkProbeTest : public SweepTest {
 public:
  // Every call is aligned, with an empty x87 stack, and the two clock readings bracket them all.
  static void ExpectCleanCalls(const TBenchmarkResult& result) {
    EXPECT_EQ(Log.calls, 2 * result.steps);
    EXPECT_EQ(Log.misaligned, 0);
    EXPECT_EQ(Log.x87InUse, 0);
    EXPECT_EQ(Log.clockReadings, 2);
    EXPECT_EQ(Log.callsAtClock[0], 0);
    EXPECT_EQ(Log.callsAtClock[1], Log.calls);
  }

 protected:
  void SetUp() override {
    SweepTest::SetUp();
    Log = TProbeLog{};
  }
};

// The first two steps from the start value, computed under the start-up control word.
constexpr float Start = 1e-35f;
constexpr float Factor = 1.000005f;

TEST_F(BenchmarkProbeTest, ExtendedRunConvertsEachValueTwice) {
  RoundExtendedFunction = ProbeExtended;
  const TBenchmarkResult result = BenchmarkExtended(ProbeClock);
  ExpectCleanCalls(result);
  EXPECT_EQ(result.steps, 7 * StepsPerSweep(false, pcExtended, rmNearest));
  EXPECT_EQ(result.quotient, 1);
  const long double first = Start;
  const long double second = first * Factor;
  EXPECT_EQ(Log.firstArguments, (std::array<long double, 4>{first, first, second, second}));
}

// The Double and Single runs convert X and then -X at every step.
template <typename Value, typename Function>
void ExpectValueAndNegation(Function& slot, Function probe, TBenchmarkResult (*run)(TClockFunction)) {
  slot = probe;
  const TBenchmarkResult result = run(ProbeClock);
  BenchmarkProbeTest::ExpectCleanCalls(result);
  EXPECT_EQ(result.quotient, -1);
  const Value first = Start;
  const Value second = static_cast<Value>(static_cast<long double>(first) * Factor);
  EXPECT_EQ(Log.firstArguments, (std::array<long double, 4>{first, -first, second, -second}));
}

TEST_F(BenchmarkProbeTest, DoubleRunConvertsValueAndNegation) {
  ExpectValueAndNegation<double>(RoundDoubleFunction, ProbeDouble, BenchmarkDouble);
}

TEST_F(BenchmarkProbeTest, SingleRunConvertsValueAndNegation) {
  ExpectValueAndNegation<float>(RoundSingleFunction, ProbeSingle, BenchmarkSingle);
}

// A probe that installs a real candidate at its first call; every later call must see it.
extern "C" std::int64_t SwapExtended(long double value) {
  ++Log.calls;
  InstallExtendedFunction(2);
  return RoundExtendedIbis(value);
}
extern "C" std::int64_t SwapDouble(double value) {
  ++Log.calls;
  InstallDoubleFunction(1);
  return RoundDoubleIbis(value);
}
extern "C" std::int64_t SwapSingle(float value) {
  ++Log.calls;
  InstallSingleFunction(1);
  return RoundSingleIbis(value);
}

TEST_F(BenchmarkProbeTest, SlotIsReadAtEveryCall) {
  RoundExtendedFunction = SwapExtended;
  EXPECT_EQ(BenchmarkExtended().quotient, 1);
  EXPECT_EQ(Log.calls, 1);
  EXPECT_EQ(RoundExtendedFunction, RoundExtendedIbis);

  Log.calls = 0;
  RoundDoubleFunction = SwapDouble;
  EXPECT_EQ(BenchmarkDouble().quotient, -1);
  EXPECT_EQ(Log.calls, 1);

  Log.calls = 0;
  RoundSingleFunction = SwapSingle;
  EXPECT_EQ(BenchmarkSingle().quotient, -1);
  EXPECT_EQ(Log.calls, 1);
}

}  // namespace
