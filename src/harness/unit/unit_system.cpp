#include "harness/unit/unit_system.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csetjmp>
#include <csignal>
#include <thread>
#include <vector>

#include "harness/machine/job_cpus.h"

namespace {

thread_local sigjmp_buf* signalJump = nullptr;
thread_local TUnitSignal signalRecord;

void OnSigfpe(int, siginfo_t* info, void*) {
  signalRecord = {true, info->si_code, info->si_addr};
  if (signalJump) siglongjmp(*signalJump, 1);
}

}  // namespace

static_assert(FpeInvalidCode == FPE_FLTINV);

void RunOnThreads(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  const auto take = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) work(i);
  };
  const unsigned wanted = threads ? threads : JobCpus();
  const unsigned used = static_cast<unsigned>(std::clamp<std::size_t>(count, 1, wanted));
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < used; ++t) pool.emplace_back(take);
  take();
  for (std::thread& thread : pool) thread.join();
}

double UnitClockSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void WithSigfpeCaught(const std::function<void()>& body) {
  struct sigaction action{}, previous{};
  action.sa_sigaction = OnSigfpe;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, &previous);
  try {
    body();
  } catch (...) {
    sigaction(SIGFPE, &previous, nullptr);
    throw;
  }
  sigaction(SIGFPE, &previous, nullptr);
}

TUnitSignal RunProbeCatchingSigfpe(TX87Probe& probe, TX87ProbeFunction function) {
  sigjmp_buf jump;
  signalRecord = {};
  signalJump = &jump;
  if (sigsetjmp(jump, 1) == 0)
    function(&probe);
  else
    X87ProbeRestore(&probe);
  signalJump = nullptr;
  return signalRecord;
}
