// The i386 Linux system calls the program makes, by number through int $0x80 (entry.S), with the
// kernel's own structures: no C library stands between. Each returns what the kernel returns, a
// negative errno on failure.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" long LinuxCall(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0);
extern "C" void LinuxSignalReturn();

namespace linux_call {

// i386 system-call numbers.
inline constexpr long Exit = 1, Fork = 2, Read = 3, Write = 4, Open = 5, Close = 6, Kill = 37, Wait4 = 114, Poll = 168,
                      RtSigaction = 174, Mmap2 = 192, Fcntl64 = 221, SchedGetaffinity = 242, ExitGroup = 252,
                      ClockGettime = 265, Pipe2 = 331, Pause = 29, Rename = 38, Mkdir = 39, Stat64 = 195;

inline constexpr long ErrorAgain = 11, ErrorInterrupted = 4, ErrorExists = 17;
inline constexpr int OpenCloseOnExec = 02000000, NonBlocking = 04000, SetStatusFlags = 4;
inline constexpr short PollIn = 1;
inline constexpr int SignalIll = 4, SignalTrap = 5, SignalAbort = 6, SignalBus = 7, SignalFpe = 8, SignalKill = 9,
                     SignalSegv = 11, SignalPipe = 13, SignalAlarm = 14, SignalTerm = 15;
inline constexpr unsigned long ActionSigInfo = 4, ActionRestorer = 0x04000000, ActionNoDefer = 0x40000000;

struct TPoll {
  int fd;
  short events, revents;
};

// The kernel's struct sigaction for rt_sigaction on i386 (a mask of 64 signals).
struct TSigaction {
  void* handler;
  unsigned long flags;
  void (*restorer)();
  std::uint32_t mask[2];
};

struct TTimespec {
  std::int32_t seconds, nanoseconds;
};

[[noreturn]] inline void ExitProcess(int status) {
  for (;;) LinuxCall(ExitGroup, status);
}

inline long WriteBytes(int fd, const void* data, std::size_t size) {
  return LinuxCall(Write, fd, reinterpret_cast<long>(data), static_cast<long>(size));
}

// Installs `handler` (sa_sigaction's form with `siginfo`, else sa_handler's; 0 is SIG_DFL) for
// `signal`, with no signal blocked while it runs beyond itself (none, with `noDefer`).
inline long SetSignalHandler(int signal, void* handler, bool siginfo, bool noDefer, TSigaction* previous = nullptr) {
  TSigaction action{handler, ActionRestorer, LinuxSignalReturn, {0, 0}};
  if (siginfo) action.flags |= ActionSigInfo;
  if (noDefer) action.flags |= ActionNoDefer;
  return LinuxCall(RtSigaction, signal, reinterpret_cast<long>(&action), reinterpret_cast<long>(previous), 8);
}
inline long RestoreSignalHandler(int signal, const TSigaction& previous) {
  return LinuxCall(RtSigaction, signal, reinterpret_cast<long>(&previous), 0, 8);
}

// The signal frame as the kernel lays it out for an SA_SIGINFO handler on i386: siginfo's code
// and address, and the ucontext's pointer to the saved x87 state (struct _fpstate_32: the FNSAVE
// image, then from byte 112 the FXSAVE image where the unit has one, marked by magic 0 at 110).
inline int SigInfoCode(const void* info) { return static_cast<const std::int32_t*>(info)[2]; }
inline const void* SigInfoAddress(const void* info) { return static_cast<void* const*>(info)[3]; }
inline const std::uint8_t* SavedX87State(const void* context) {
  // uc_flags, uc_link, uc_stack (3 words), then the 19 registers of struct sigcontext, then fpstate.
  return static_cast<const std::uint8_t* const*>(context)[5 + 19];
}

}  // namespace linux_call
