/*
 * Supplies the unit check's clock, its SIGFPE catching and its child processes on Linux. A probe's
 * SIGFPE is recorded by the handler, which jumps back into the function that called the probe;
 * thread-local variables carry the jump target and the record between them. Work items run in
 * forked children that send results through one pipe and failure notes through another, while the
 * shared child-process loop drives them through a small struct of system calls.
 */
#include "harness/unit/unit_system.h"

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <iostream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include "core/errors.h"
#include "harness/machine/job_cpus.h"
#include "harness/unit/unit_child_processes.h"

namespace {

// Non-null only while a probe runs. A SIGFPE raised by an instruction is delivered to the thread
// that executed it, so thread-local state is enough.
thread_local sigjmp_buf* signalJump = nullptr;
thread_local TUnitSignal signalRecord;

// The frame's x87 state: FXSAVE's layout on x86-64; on i386 the FNSAVE layout the kernel writes
// first, then (magic 0 at byte 110) the FXSAVE header, whose second word holds FOP: a 64-bit
// kernel leaves it out of the FNSAVE part.
TUnitHandlerState HandlerState(const void* context) {
  TUnitHandlerState state;
  const auto* uc = static_cast<const ucontext_t*>(context);
  const auto* fp = uc->uc_mcontext.fpregs;
  // A frame without x87 state gives an all-zero record.
  if (!fp) return state;
#ifdef __x86_64__
  state.controlWord = fp->cwd;
  state.statusWord = fp->swd;
  // FXSAVE's short tag already has one bit per register, set when occupied.
  state.tags = static_cast<std::uint8_t>(fp->ftw);
  state.opcode = fp->fop & 0x7FF;
  state.instruction = fp->rip;
  state.data = fp->rdp;
#else
  state.controlWord = static_cast<std::uint16_t>(fp->cw);
  state.statusWord = static_cast<std::uint16_t>(fp->sw);
  // Reduces the two-bit tags to that same form, 3 meaning empty: 0x0FFF becomes 0xC0, registers 6
  // and 7 occupied.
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

// The state is copied before the jump, because the signal frame is gone once the handler is left.
void OnSigfpe(int, siginfo_t* info, void* context) {
  signalRecord = {true, info->si_code, info->si_addr, HandlerState(context)};
  if (signalJump) siglongjmp(*signalJump, 1);
  signal(SIGFPE, SIG_DFL);  // a SIGFPE no probe waits for: returning ends the process
}

}  // namespace

static_assert(FpeInvalidCode == FPE_FLTINV);

double UnitClockSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The previous action is put back on both ways out, a normal return and an exception.
void WithSigfpeCaught(const std::function<void()>& body) {
  struct sigaction action {
  }, previous{};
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

// The record is cleared first, so caught stays false if the probe returns normally.
TUnitSignal RunProbeCatchingSigfpe(TX87Probe& probe, TX87ProbeFunction function) {
  sigjmp_buf jump;
  signalRecord = {};
  signalJump = &jump;
  // Saving the mask (the 1) matters: SIGFPE is blocked inside its handler, and the jump must
  // unblock it or the next probe's SIGFPE would end the process. After a jump the probe's own
  // ending was skipped, so X87ProbeRestore does the restoring.
  if (sigsetjmp(jump, 1) == 0)
    function(&probe);
  else
    X87ProbeRestore(&probe);
  // The jump buffer dies with this call, so the handler must not find it later.
  signalJump = nullptr;
  return signalRecord;
}

namespace {

// The child's note of the signal that ends it, written from the handler with write() alone.
int crashNoteFd = -1;

void OnFatalSignal(int signal, siginfo_t* info, void*) {
  char note[64];
  const std::size_t length = UnitCrashNote(note,
                                           signal == SIGILL    ? "SIGILL"
                                           : signal == SIGSEGV ? "SIGSEGV"
                                           : signal == SIGBUS  ? "SIGBUS"
                                                               : "SIGFPE",
                                           reinterpret_cast<std::uintptr_t>(info->si_addr));
  if (crashNoteFd >= 0 && write(crashNoteFd, note, length) < 0) {
  }
  ::signal(signal, SIG_DFL);  // returning re-runs the instruction, which now ends the process
}

// Loops because a write to a pipe may take only part of the data. A full pipe blocks the child
// until the parent reads, so the parent has to drain it while the child runs.
void WriteAll(int fd, const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n <= 0) _exit(125);
    at += static_cast<std::size_t>(n);
  }
}

// The loop's system calls (unit_child_processes.h), through glibc.
struct TGlibcSystem {
  // Held by reference, so the function must outlive this object.
  const std::function<std::string(std::size_t)>& work;

  TRunningChild Start(std::size_t index) {
    int out[2], notes[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(notes, O_CLOEXEC) != 0)
      throw TWorkbenchError(std::string("pipe: ") + std::strerror(errno));
    // The child inherits a copy of the stream's buffer; flushing first keeps pending text from
    // being printed twice.
    std::cout.flush();
    const pid_t pid = fork();
    if (pid < 0) throw TWorkbenchError(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
      close(out[0]);
      close(notes[0]);
      crashNoteFd = notes[1];
      struct sigaction action {};
      action.sa_sigaction = OnFatalSignal;
      action.sa_flags = SA_SIGINFO;
      sigemptyset(&action.sa_mask);
      for (int signal : {SIGILL, SIGSEGV, SIGBUS, SIGFPE}) sigaction(signal, &action, nullptr);
      std::string bytes;
      try {
        bytes = work(index);
      } catch (const std::exception& error) {
        // An exception is told apart from a crash by its exit status, with its message as the
        // note.
        WriteAll(notes[1], error.what());
        _exit(ChildCouldNotRunStatus);
      }
      WriteAll(out[1], bytes);
      // Skips the exit handlers and static destructors inherited from the parent.
      _exit(0);
    }
    // While the parent held a write end open, its reads would never reach end of file.
    close(out[1]);
    close(notes[1]);
    // Non-blocking, so one silent child cannot stall the loop that serves them all.
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    fcntl(notes[0], F_SETFL, O_NONBLOCK);
    TRunningChild child;
    child.pid = pid;
    child.out = out[0];
    child.notes = notes[0];
    return child;
  }
  // Errors come back as a negative errno, the form Pending tests.
  long Read(int fd, char* buffer, std::size_t size) {
    const ssize_t n = read(fd, buffer, size);
    return n < 0 ? -errno : n;
  }
  bool Pending(long result) { return result == -EAGAIN || result == -EINTR; }
  void Close(int fd) { close(fd); }
  // With no descriptors this simply sleeps for the given time.
  void Poll(const std::vector<int>& fds, int milliseconds) {
    std::vector<pollfd> polled;
    for (int fd : fds) polled.push_back({fd, POLLIN, 0});
    poll(polled.data(), polled.size(), milliseconds);
  }
  void Kill(int pid) { kill(pid, SIGKILL); }
  int Wait(int pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }
  std::string SignalText(int signal) { return strsignal(signal); }
  [[noreturn]] void ChildCouldNotRun(const std::string& note) { throw TWorkbenchError(note); }
};

static_assert(SIGKILL == ChildKillSignal);

}  // namespace

// Results come from the shared loop; parallel 0 is replaced by JobCpus().
std::vector<TChildProcessResult> RunInParallelChildProcesses(std::size_t count, unsigned parallel, double hangSeconds,
                                                             const std::function<std::string(std::size_t)>& work) {
  TGlibcSystem system{work};
  return RunChildProcessLoop(count, parallel ? parallel : JobCpus(), hangSeconds, system);
}
