#include "core/x87_fault.h"

#include <signal.h>
#include <ucontext.h>

#include "core/control_word.h"
#include "core/errors.h"

namespace {

volatile sig_atomic_t faultRecorded = 0;
volatile sig_atomic_t faultControlWord = 0;
volatile sig_atomic_t faultStatusWord = 0;

constexpr std::uint16_t StatusExceptionBits = 0x00FF;  // IE..PE, SF, ES
constexpr std::uint16_t StatusBusy = 0x8000;
constexpr std::uint16_t StatusTop = 0x3800;

bool InReferenceRound(greg_t rip) {
  const auto begin = reinterpret_cast<greg_t>(&ReferenceRound);
  const auto end = reinterpret_cast<greg_t>(ReferenceRoundEnd);
  return rip >= begin && rip < end;
}

// The handler may neither throw nor longjmp: it may interrupt glibc or Qt at any instruction.
// Instead it edits the x87 state that sigreturn will load: the flags are cleared and every
// exception masked, so the faulting instruction re-executes quietly. Only inside ReferenceRound
// is the register stack emptied as well (its failed FISTP left the value on it); elsewhere the
// registers may be live values of the interrupted code.
void OnSigfpe(int, siginfo_t* info, void* context) {
  auto* uc = static_cast<ucontext_t*>(context);
  auto* fp = uc->uc_mcontext.fpregs;
  const bool integerTrap = info->si_code == FPE_INTDIV || info->si_code == FPE_INTOVF;
  if (integerTrap || fp == nullptr || (fp->swd & ~fp->cwd & ExceptionMaskBits) == 0) {
    // Not an x87 fault: re-executing would trap again, so let the default action end the process.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(SIGFPE, &fallback, nullptr);
    return;
  }
  faultControlWord = fp->cwd;
  faultStatusWord = fp->swd;
  fp->swd &= static_cast<std::uint16_t>(~(StatusExceptionBits | StatusBusy));
  fp->cwd |= ExceptionMaskBits;
  if (InReferenceRound(uc->uc_mcontext.gregs[REG_RIP])) {
    fp->swd &= static_cast<std::uint16_t>(~StatusTop);
    fp->ftw = 0;  // abridged tag word: every register empty
  }
  faultRecorded = 1;
}

}  // namespace

void InstallX87FaultHandler() {
  struct sigaction action {};
  action.sa_sigaction = OnSigfpe;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
}

std::int64_t RoundChecked(TRoundExtendedFunction candidate, long double value) {
  const std::int64_t result = candidate(value);
  // Only no-wait instructions here: anything else would raise the pending exception.
  if (UnmaskedExceptionPending()) {
    StartupInitialise();
    throw TX87FaultError();
  }
  return result;
}

std::uint16_t RecordedFaultControlWord() { return static_cast<std::uint16_t>(faultControlWord); }
std::uint16_t RecordedFaultStatusWord() { return static_cast<std::uint16_t>(faultStatusWord); }

bool TakeRecordedX87Fault() {
  const bool recorded = faultRecorded != 0;
  faultRecorded = 0;
  return recorded;
}

void RaiseRecordedX87Fault() {
  if (!TakeRecordedX87Fault()) return;
  StartupInitialise();
  throw TX87FaultError();
}
