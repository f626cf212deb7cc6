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
  signal(SIGFPE, SIG_DFL);  // a SIGFPE no probe waits for: returning ends the process
}

}  // namespace

static_assert(FpeInvalidCode == FPE_FLTINV);

double UnitClockSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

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

namespace {

// The child's note of the signal that ends it, written from the handler with write() alone.
int crashNoteFd = -1;

void OnFatalSignal(int signal, siginfo_t* info, void*) {
  char note[64] = "SIGxxx at 0x";
  const char* name = signal == SIGILL    ? "SIGILL"
                     : signal == SIGSEGV ? "SIGSEGV"
                     : signal == SIGBUS  ? "SIGBUS"
                                         : "SIGFPE";
  std::memcpy(note, name, 6);
  std::size_t length = 12;
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  bool digits = false;
  for (int shift = static_cast<int>(sizeof address * 8) - 4; shift >= 0; shift -= 4) {
    const unsigned digit = (address >> shift) & 15;
    if (!digit && !digits && shift != 0) continue;
    digits = true;
    note[length++] = "0123456789abcdef"[digit];
  }
  if (crashNoteFd >= 0 && write(crashNoteFd, note, length) < 0) {
  }
  ::signal(signal, SIG_DFL);  // returning re-runs the instruction, which now ends the process
}

void WriteAll(int fd, const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n <= 0) _exit(125);
    at += static_cast<std::size_t>(n);
  }
}

struct TChild {
  pid_t pid = -1;
  int out = -1;  // the result pipe
  int notes = -1;
  std::size_t index = 0;
  double start = 0;
  std::string bytes, note;
};

}  // namespace

std::vector<TChildProcessResult> RunInParallelChildProcesses(std::size_t count, unsigned parallel, double hangSeconds,
                                                             const std::function<std::string(std::size_t)>& work) {
  std::vector<TChildProcessResult> results(count);
  const unsigned wanted = parallel ? parallel : JobCpus();
  std::vector<TChild> running;
  std::size_t next = 0;
  const auto start = [&](std::size_t index) {
    int out[2], notes[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(notes, O_CLOEXEC) != 0)
      throw TWorkbenchError(std::string("pipe: ") + std::strerror(errno));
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
        WriteAll(notes[1], error.what());
        _exit(124);
      }
      WriteAll(out[1], bytes);
      _exit(0);
    }
    close(out[1]);
    close(notes[1]);
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    fcntl(notes[0], F_SETFL, O_NONBLOCK);
    TChild child;
    child.pid = pid;
    child.out = out[0];
    child.notes = notes[0];
    child.index = index;
    child.start = UnitClockSeconds();
    running.push_back(std::move(child));
  };
  while (next < count || !running.empty()) {
    while (next < count && running.size() < wanted) start(next++);
    std::vector<pollfd> fds;
    for (const TChild& child : running) {
      fds.push_back({child.out, POLLIN, 0});
      fds.push_back({child.notes, POLLIN, 0});
    }
    poll(fds.data(), fds.size(), 100);
    for (std::size_t c = 0; c < running.size();) {
      TChild& child = running[c];
      char buffer[65536];
      for (int* fd : {&child.out, &child.notes}) {
        if (*fd < 0) continue;
        ssize_t n;
        while ((n = read(*fd, buffer, sizeof buffer)) > 0)
          (fd == &child.out ? child.bytes : child.note).append(buffer, static_cast<std::size_t>(n));
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          close(*fd);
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
        kill(child.pid, SIGKILL);
      }
      int status = 0;
      waitpid(child.pid, &status, 0);
      for (int fd : {child.out, child.notes})
        if (fd >= 0) close(fd);
      if (late && (child.out >= 0 || child.notes >= 0 || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))) {
        result.hung = true;
        result.failure = "hung (no result after " + std::to_string(static_cast<long long>(hangSeconds)) + " s)";
      } else if (WIFSIGNALED(status)) {
        result.failure =
            "crashed (" + (child.note.empty() ? std::string(strsignal(WTERMSIG(status))) : child.note) + ")";
      } else if (WEXITSTATUS(status) == 124) {
        throw TWorkbenchError(child.note);
      } else if (WEXITSTATUS(status) != 0) {
        result.failure = "ended the process (status " + std::to_string(WEXITSTATUS(status)) + ")";
      } else {
        result.bytes = std::move(child.bytes);
      }
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(c));
    }
  }
  return results;
}
