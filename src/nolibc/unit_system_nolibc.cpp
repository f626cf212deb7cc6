// The unit check's seam to the system beneath it (harness/unit/unit_system.h), for the i386
// Linux program with no C library: the work items in child processes of their own (fork, pipes,
// poll, wait4, kill), CLOCK_MONOTONIC as the clock, and SIGFPE caught with rt_sigaction and left
// by a jump, each as the glibc program's unit_system.cpp does it, through linux_calls.h.
#include <cstring>
#include <string>
#include <vector>

#include "boot/fnsave_image.h"
#include "core/errors.h"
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
  char note[64] = "SIGxxx at 0x";
  std::memcpy(note, SignalName(signal), 6);
  std::size_t length = 12;
  const auto address = reinterpret_cast<std::uintptr_t>(SigInfoAddress(info));
  bool digits = false;
  for (int shift = static_cast<int>(sizeof address * 8) - 4; shift >= 0; shift -= 4) {
    const unsigned digit = (address >> shift) & 15;
    if (!digit && !digits && shift != 0) continue;
    digits = true;
    note[length++] = "0123456789abcdef"[digit];
  }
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

struct TChild {
  int pid = -1;
  int out = -1;  // the result pipe
  int notes = -1;
  std::size_t index = 0;
  double start = 0;
  std::string bytes, note;
};

std::string Errno(const char* call, long result) { return std::string(call) + ": error " + std::to_string(-result); }

}  // namespace

std::vector<TChildProcessResult> RunInParallelChildProcesses(std::size_t count, unsigned parallel, double hangSeconds,
                                                             const std::function<std::string(std::size_t)>& work) {
  std::vector<TChildProcessResult> results(count);
  const unsigned wanted = parallel ? parallel : AffinityCpus();
  std::vector<TChild> running;
  std::size_t next = 0;
  const auto start = [&](std::size_t index) {
    int out[2], notes[2];
    if (const long r = LinuxCall(Pipe2, reinterpret_cast<long>(out), OpenCloseOnExec); r < 0)
      throw TWorkbenchError(Errno("pipe", r));
    if (const long r = LinuxCall(Pipe2, reinterpret_cast<long>(notes), OpenCloseOnExec); r < 0)
      throw TWorkbenchError(Errno("pipe", r));
    const long pid = LinuxCall(Fork);
    if (pid < 0) throw TWorkbenchError(Errno("fork", pid));
    if (pid == 0) {
      LinuxCall(Close, out[0]);
      LinuxCall(Close, notes[0]);
      crashNoteFd = notes[1];
      for (int signal : {SignalIll, SignalSegv, SignalBus, SignalFpe})
        SetSignalHandler(signal, reinterpret_cast<void*>(OnFatalSignal), true, false);
      // An error in the child ends it where it is thrown, its message on the standard error,
      // with ChildErrorStatus (nolibc_runtime.h), which the parent passes on as its own.
      unusableStatus = ChildErrorStatus;
      WriteAll(out[1], work(index));
      ExitProcess(0);
    }
    LinuxCall(Close, out[1]);
    LinuxCall(Close, notes[1]);
    LinuxCall(Fcntl64, out[0], SetStatusFlags, NonBlocking);
    LinuxCall(Fcntl64, notes[0], SetStatusFlags, NonBlocking);
    TChild child;
    child.pid = static_cast<int>(pid);
    child.out = out[0];
    child.notes = notes[0];
    child.index = index;
    child.start = UnitClockSeconds();
    running.push_back(std::move(child));
  };
  while (next < count || !running.empty()) {
    while (next < count && running.size() < wanted) start(next++);
    std::vector<TPoll> fds;
    for (const TChild& child : running) {
      fds.push_back({child.out, PollIn, 0});
      fds.push_back({child.notes, PollIn, 0});
    }
    LinuxCall(Poll, reinterpret_cast<long>(fds.data()), static_cast<long>(fds.size()), 100);
    for (std::size_t c = 0; c < running.size();) {
      TChild& child = running[c];
      static char buffer[65536];
      for (int* fd : {&child.out, &child.notes}) {
        if (*fd < 0) continue;
        long n;
        while ((n = LinuxCall(Read, *fd, reinterpret_cast<long>(buffer), sizeof buffer)) > 0)
          (fd == &child.out ? child.bytes : child.note).append(buffer, static_cast<std::size_t>(n));
        if (n == 0 || (n != -ErrorAgain && n != -ErrorInterrupted)) {
          LinuxCall(Close, *fd);
          *fd = -1;
        }
      }
      TChildProcessResult& result = results[child.index];
      const bool late = UnitClockSeconds() - child.start > hangSeconds;
      if (child.out >= 0 || child.notes >= 0) {
        if (!late) {
          ++c;
          continue;
        }
        LinuxCall(Kill, child.pid, SignalKill);
      }
      int status = 0;
      while (LinuxCall(Wait4, child.pid, reinterpret_cast<long>(&status), 0, 0) == -ErrorInterrupted) {
      }
      for (int fd : {child.out, child.notes})
        if (fd >= 0) LinuxCall(Close, fd);
      const int signal = status & 0x7F, exitStatus = (status >> 8) & 0xFF;
      const bool signalled = signal != 0 && signal != 0x7F;
      if (late && (child.out >= 0 || child.notes >= 0 || (signalled && signal == SignalKill))) {
        result.hung = true;
        result.failure = "hung (no result after " + std::to_string(static_cast<long long>(hangSeconds)) + " s)";
      } else if (signalled) {
        const char* name = SignalName(signal);
        result.failure = "crashed (" +
                         (!child.note.empty() ? child.note
                          : name              ? std::string(name)
                                              : "signal " + std::to_string(signal)) +
                         ")";
      } else if (exitStatus == ChildErrorStatus) {
        ExitProcess(UnusableStatus);  // the child could not run and said why
      } else if (exitStatus != 0) {
        result.failure = "ended the process (status " + std::to_string(exitStatus) + ")";
      } else {
        result.bytes = std::move(child.bytes);
      }
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(c));
    }
  }
  return results;
}
