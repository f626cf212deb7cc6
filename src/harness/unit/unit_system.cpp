#include "harness/unit/unit_system.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <ucontext.h>

namespace {

thread_local sigjmp_buf* signalJump = nullptr;
thread_local TUnitSignal signalRecord;

// The frame's x87 state: FXSAVE's layout on x86-64; on i386 the FNSAVE layout the kernel writes
// first, then (magic 0 at byte 110) the FXSAVE header, whose second word holds FOP: a 64-bit
// kernel leaves it out of the FNSAVE part.
TUnitHandlerState HandlerState(const void* context) {
  TUnitHandlerState state;
  const auto* uc = static_cast<const ucontext_t*>(context);
  const auto* fp = uc->uc_mcontext.fpregs;
  if (!fp) return state;
#ifdef __x86_64__
  state.controlWord = fp->cwd;
  state.statusWord = fp->swd;
  state.tags = static_cast<std::uint8_t>(fp->ftw);
  state.opcode = fp->fop & 0x7FF;
  state.instruction = fp->rip;
  state.data = fp->rdp;
#else
  state.controlWord = static_cast<std::uint16_t>(fp->cw);
  state.statusWord = static_cast<std::uint16_t>(fp->sw);
  for (unsigned r = 0; r < 8; ++r)
    if (((fp->tag >> (2 * r)) & 3) != 3) state.tags |= static_cast<std::uint8_t>(1u << r);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(fp);
  std::uint16_t magic = 0xFFFF, fop = 0;
  std::memcpy(&magic, bytes + 110, 2);
  std::memcpy(&fop, bytes + 112 + 6, 2);
  state.opcode = static_cast<std::uint16_t>((magic == 0 ? fop : fp->cssel >> 16) & 0x7FF);
  state.instruction = fp->ipoff;
  state.data = fp->dataoff;
#endif
  for (unsigned i = 0; i < 8; ++i) {
    std::memcpy(&state.st[i].significand, fp->_st[i].significand, 8);
    state.st[i].signExponent = fp->_st[i].exponent;
  }
  return state;
}

void OnSigfpe(int, siginfo_t* info, void* context) {
  signalRecord = {true, info->si_code, info->si_addr, HandlerState(context)};
  if (signalJump) siglongjmp(*signalJump, 1);
}

}  // namespace

static_assert(FpeInvalidCode == FPE_FLTINV);

void RunOnThreads(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  const auto take = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) work(i);
  };
  const unsigned wanted = threads ? threads : std::max(1u, std::thread::hardware_concurrency());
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
