// The unit check's seam to the system beneath it (harness/unit/unit_system.h), for the i386
// Linux program with no C library: the work items in child processes of their own (fork, pipes,
// poll, wait4, kill), CLOCK_MONOTONIC as the clock, and SIGFPE caught with rt_sigaction and left
// by a jump, each as the glibc program's unit_system.cpp does it, through linux_calls.h.
#include <cstring>
#include <string>
#include <vector>

#include "boot/fnsave_image.h"
#include "core/errors.h"
#include "harness/unit/unit_child_processes.h"
#include "harness/unit/unit_system.h"
#include "nolibc/linux_calls.h"
#include "nolibc/nolibc_runtime.h"

using namespace linux_call;

namespace {

// __builtin_setjmp's buffer: the frame, the resumption label and the stack pointer.
using TJump = void* [5];
TJump* signalJump = nullptr;
TUnitSignal signalRecord;

// The frame's x87 state: the FNSAVE image first; a 64-bit kernel leaves FOP out of it, so FOP
// comes from the FXSAVE image that follows where there is one (magic 0 at byte 110).
TUnitHandlerState HandlerState(const void* context) {
  const std::uint8_t* fp = SavedX87State(context);
  if (!fp) return {};
  TUnitHandlerState state = HandlerStateOfFnsave(fp);
  std::uint16_t magic = 0xFFFF, fop = 0;
  std::memcpy(&magic, fp + 110, 2);
  std::memcpy(&fop, fp + 112 + 6, 2);
  if (magic == 0) state.opcode = fop & 0x7FF;
  return state;
}

void OnSigfpe(int, void* info, void* context) {
  signalRecord = {true, SigInfoCode(info), SigInfoAddress(info), HandlerState(context)};
  // SA_NODEFER: nothing stays blocked when the handler is left by the jump.
  if (signalJump) __builtin_longjmp(*signalJump, 1);
  SetSignalHandler(SignalFpe, nullptr, false, false);  // a SIGFPE no probe waits for ends the process
}

TSigaction previousFpe;

}  // namespace

double UnitClockSeconds() {
  TTimespec now{};
  LinuxCall(ClockGettime, 1 /* CLOCK_MONOTONIC */, reinterpret_cast<long>(&now));
  return now.seconds + now.nanoseconds * 1e-9;
}

void WithSigfpeCaught(const std::function<void()>& body) {
  // An error ends this program where it is thrown (boot_runtime.cpp): nothing unwinds past here.
  SetSignalHandler(SignalFpe, reinterpret_cast<void*>(OnSigfpe), true, true, &previousFpe);
  body();
  RestoreSignalHandler(SignalFpe, previousFpe);
}

namespace {

// Not inlined: __builtin_setjmp's caller must not be the function that __builtin_longjmp leaves.
[[gnu::noinline]] bool CallUntilSigfpe(TX87Probe& probe, TX87ProbeFunction function) {
  TJump jump;
  if (__builtin_setjmp(jump) != 0) {
    signalJump = nullptr;
    return false;
  }
  signalJump = &jump;
  function(&probe);
  signalJump = nullptr;
  return true;
}

}  // namespace

TUnitSignal RunProbeCatchingSigfpe(TX87Probe& probe, TX87ProbeFunction function) {
  signalRecord = {};
  if (!CallUntilSigfpe(probe, function)) X87ProbeRestore(&probe);
  return signalRecord;
}

namespace {

// The child's note of the signal that ends it, written from the handler with write() alone.
int crashNoteFd = -1;

const char* SignalName(int signal) {
  switch (signal) {
    case SignalIll:
      return "SIGILL";
    case SignalTrap:
      return "SIGTRAP";
    case SignalAbort:
      return "SIGABRT";
    case SignalBus:
      return "SIGBUS";
    case SignalFpe:
      return "SIGFPE";
    case SignalKill:
      return "SIGKILL";
    case SignalSegv:
      return "SIGSEGV";
    case SignalPipe:
      return "SIGPIPE";
    case SignalAlarm:
      return "SIGALRM";
    case SignalTerm:
      return "SIGTERM";
    default:
      return nullptr;
  }
}

void OnFatalSignal(int signal, void* info, void*) {
  char note[64];
  const std::size_t length =
      UnitCrashNote(note, SignalName(signal), reinterpret_cast<std::uintptr_t>(SigInfoAddress(info)));
  if (crashNoteFd >= 0) WriteBytes(crashNoteFd, note, length);
  SetSignalHandler(signal, nullptr, false, false);  // returning re-runs the instruction, which now ends the process
}

void WriteAll(int fd, const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const long n = WriteBytes(fd, bytes.data() + at, bytes.size() - at);
    if (n <= 0) ExitProcess(125);
    at += static_cast<std::size_t>(n);
  }
}

// The CPUs of the process's affinity mask (one at the least).
unsigned AffinityCpus() {
  std::uint32_t mask[256] = {};
  const long size = LinuxCall(SchedGetaffinity, 0, sizeof mask, reinterpret_cast<long>(mask));
  unsigned count = 0;
  for (long word = 0; size > 0 && word < size / 4; ++word)
    count += static_cast<unsigned>(__builtin_popcount(mask[word]));
  return count ? count : 1;
}

std::string Errno(const char* call, long result) { return std::string(call) + ": error " + std::to_string(-result); }

// The loop's system calls (unit_child_processes.h), through linux_calls.h.
struct TLinuxSystem {
  const std::function<std::string(std::size_t)>& work;

  TRunningChild Start(std::size_t index) {
    int out[2], notes[2];
    if (const long r = LinuxCall(Pipe2, reinterpret_cast<long>(out), OpenCloseOnExec); r < 0)
      throw TWorkbenchError(Errno("pipe", r));
    if (const long r = LinuxCall(Pipe2, reinterpret_cast<long>(notes), OpenCloseOnExec); r < 0)
      throw TWorkbenchError(Errno("pipe", r));
    const long pid = LinuxCall(Fork);
    if (pid < 0) throw TWorkbenchError(Errno("fork", pid));
    if (pid == 0) {
      LinuxCall(linux_call::Close, out[0]);
      LinuxCall(linux_call::Close, notes[0]);
      crashNoteFd = notes[1];
      for (int signal : {SignalIll, SignalSegv, SignalBus, SignalFpe})
        SetSignalHandler(signal, reinterpret_cast<void*>(OnFatalSignal), true, false);
      // An error in the child ends it where it is thrown, its message on the standard error,
      // with ChildErrorStatus (nolibc_runtime.h), which the parent passes on as its own.
      unusableStatus = ChildErrorStatus;
      WriteAll(out[1], work(index));
      ExitProcess(0);
    }
    LinuxCall(linux_call::Close, out[1]);
    LinuxCall(linux_call::Close, notes[1]);
    LinuxCall(Fcntl64, out[0], SetStatusFlags, NonBlocking);
    LinuxCall(Fcntl64, notes[0], SetStatusFlags, NonBlocking);
    TRunningChild child;
    child.pid = static_cast<int>(pid);
    child.out = out[0];
    child.notes = notes[0];
    return child;
  }
  long Read(int fd, char* buffer, std::size_t size) {
    return LinuxCall(linux_call::Read, fd, reinterpret_cast<long>(buffer), static_cast<long>(size));
  }
  bool Pending(long result) { return result == -ErrorAgain || result == -ErrorInterrupted; }
  void Close(int fd) { LinuxCall(linux_call::Close, fd); }
  void Poll(const std::vector<int>& fds, int milliseconds) {
    std::vector<TPoll> polled;
    for (int fd : fds) polled.push_back({fd, PollIn, 0});
    LinuxCall(linux_call::Poll, reinterpret_cast<long>(polled.data()), static_cast<long>(polled.size()), milliseconds);
  }
  void Kill(int pid) { LinuxCall(linux_call::Kill, pid, SignalKill); }
  int Wait(int pid) {
    int status = 0;
    while (LinuxCall(Wait4, pid, reinterpret_cast<long>(&status), 0, 0) == -ErrorInterrupted) {
    }
    return status;
  }
  std::string SignalText(int signal) {
    const char* name = SignalName(signal);
    return name ? std::string(name) : "signal " + std::to_string(signal);
  }
  // The child could not run and said why, on the standard error.
  [[noreturn]] void ChildCouldNotRun(const std::string&) { ExitProcess(UnusableStatus); }
};

static_assert(SignalKill == ChildKillSignal && ChildErrorStatus == ChildCouldNotRunStatus);

}  // namespace

std::vector<TChildProcessResult> RunInParallelChildProcesses(std::size_t count, unsigned parallel, double hangSeconds,
                                                             const std::function<std::string(std::size_t)>& work) {
  TLinuxSystem system{work};
  return RunChildProcessLoop(count, parallel ? parallel : AffinityCpus(), hangSeconds, system);
}
