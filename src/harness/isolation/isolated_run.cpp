#include "harness/isolation/isolated_run.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <iterator>
#include <new>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness/isolation/ending_signals.h"

namespace {

// The child's message: a tag, the length of the text, the text.
constexpr char ResultTag = 'R';
constexpr char ErrorTag = 'E';

using TClock = std::chrono::steady_clock;

// How long the processes a routine started may take to end once the child has ended, before
// they count as processes that did not end: a copy made by fork() finishing the child's work
// needs a moment.
constexpr auto GroupGrace = std::chrono::milliseconds(300);

// Shared between the child and every copy of it that the routine forks.
struct TForkRecord {
  std::atomic<int> forks;
  std::atomic<int> exitStatus;  // what the child passed to exit(), -1 before it did
  pid_t child;
};
TForkRecord* ChildForkRecord = nullptr;

// Runs in the copy a fork() of the routine makes (registered in the child only).
void NoteFork() {
  if (ChildForkRecord) ChildForkRecord->forks.fetch_add(1);
}

// exit() in the child (the routine's, from any of its threads): the status is noted, and the
// child ends at once, before the destructors of static objects run under threads still at work
// (which would make an ending look like a crash).
void EndAtExit(int status, void*) {
  if (!ChildForkRecord || getpid() != ChildForkRecord->child) return;
  ChildForkRecord->exitStatus.store(status);
  std::fflush(stdout);
  _exit(status);
}

// The most children the caller may have of its own before a run; they are never ended by it.
constexpr int MaxCallerChildren = 256;

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

[[noreturn]] void RunChild(int fd, const std::function<std::string()>& work) {
  const pid_t self = getpid();
  char tag = ResultTag;
  std::string text;
  try {
    text = work();
  } catch (const std::exception& error) {
    tag = ErrorTag;
    text = error.what();
  }
  // What the routine printed through stdio goes to the counted pipe, not lost at _exit.
  std::cout.flush();
  std::fflush(nullptr);
  // A copy that a fork() in the routine made, come back here: the child answers, not it.
  if (getpid() != self) _exit(0);
  const std::uint64_t size = text.size();
  const bool sent = WriteAll(fd, &tag, 1) && WriteAll(fd, reinterpret_cast<const char*>(&size), sizeof size) &&
                    WriteAll(fd, text.data(), text.size());
  // _exit: no atexit handlers or stdio flushes of the parent's state.
  _exit(sent ? 0 : 1);
}

// The child's side after fork: a group of its own, ended with the caller, stdout to the pipe.
[[noreturn]] void StartChild(pid_t parent, int resultFd, int outputFd, TForkRecord* forks,
                             const std::function<std::string()>& work, const sigset_t& callerMask) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
  ForgetEndingCleanupInChild();
  sigprocmask(SIG_SETMASK, &callerMask, nullptr);
  dup2(outputFd, STDOUT_FILENO);
  close(outputFd);
  forks->child = getpid();
  ChildForkRecord = forks;
  on_exit(EndAtExit, nullptr);
  pthread_atfork(nullptr, nullptr, NoteFork);
  RunChild(resultFd, work);
}

// Reads what a non-blocking pipe holds now; false once it has reached end of file.
bool Drain(int fd, std::string* received, std::uint64_t& count) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return true;
    if (got == 0) return false;
    count += static_cast<std::uint64_t>(got);
    if (received) received->append(buffer, static_cast<std::size_t>(got));
  }
}

bool ChildEnded(pid_t child) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
}

struct TGroupEnd {
  bool others = false;    // a process besides the child was started
  bool lingered = false;  // one was still running after the grace, and was killed
};

// Whether a process the routine started is still there: in the child's group, or among the
// caller's children that it did not have before the run (where the subreaper gets the orphans,
// also those that left the group). Reaps those that have ended.
bool RunProcessesLeft(pid_t group, const pid_t* keep, int keepCount, TGroupEnd& end) {
  int status = 0;
  while (waitpid(-group, &status, WNOHANG) > 0) end.others = true;
  bool left = kill(-group, 0) == 0;
  pid_t children[MaxCallerChildren + 64];
  const int count = CurrentChildren(children, static_cast<int>(std::size(children)));
  for (int i = 0; i < count; ++i) {
    if (std::find(keep, keep + keepCount, children[i]) != keep + keepCount) continue;
    end.others = true;
    if (waitpid(children[i], &status, WNOHANG) != children[i]) left = true;
  }
  if (left) end.others = true;
  return left;
}

// After the child has ended and been reaped: waits a moment for what the routine started,
// reaping those that end, then kills what is left.
TGroupEnd EndRunProcesses(pid_t group, const pid_t* keep, int keepCount) {
  TGroupEnd end;
  const auto deadline = TClock::now() + GroupGrace;
  for (;;) {
    if (!RunProcessesLeft(group, keep, keepCount, end)) return end;
    if (TClock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  end.lingered = true;
  kill(-group, SIGKILL);
  KillDescendantsExcept(keep, keepCount);
  int status = 0;
  while (waitpid(-group, &status, 0) > 0) {
  }
  return end;
}

std::string SignalName(int signal) {
  const char* abbreviation = sigabbrev_np(signal);
  return abbreviation ? "SIG" + std::string(abbreviation) : "signal " + std::to_string(signal);
}

std::string CannotRun(int error) {
  return std::string("cannot run the routine in a child process: ") + std::strerror(error);
}

// Closes what it holds when the call returns, however it returns.
struct TRunResources {
  int resultPipe[2] = {-1, -1};
  int outputPipe[2] = {-1, -1};
  int pidfd = -1;
  TForkRecord* forks = nullptr;
  bool armed = false;

  ~TRunResources() {
    for (int fd : {resultPipe[0], resultPipe[1], outputPipe[0], outputPipe[1], pidfd})
      if (fd >= 0) close(fd);
    if (forks) munmap(forks, sizeof *forks);
    if (armed) DisarmRunEnd();
  }
};

}  // namespace

std::optional<std::string> OutputNotice(std::uint64_t outputBytes) {
  if (outputBytes == 0) return std::nullopt;
  return "the routine wrote " + std::to_string(outputBytes) + (outputBytes == 1 ? " byte" : " bytes") +
         " to standard output";
}

TIsolated<std::string> RunIsolatedBytes(const std::function<std::string()>& work, int limitSeconds) {
  using TRun = TIsolated<std::string>;
  TRunResources r;
  if (pipe(r.resultPipe) != 0 || pipe(r.outputPipe) != 0) return {std::nullopt, CannotRun(errno)};
  void* page = mmap(nullptr, sizeof(TForkRecord), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return {std::nullopt, CannotRun(errno)};
  r.forks = new (page) TForkRecord{{0}, {-1}, 0};
  // Processes the routine starts and leaves behind become the caller's children when their
  // parent ends, so that they can be reaped, counted and ended.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  pid_t keep[MaxCallerChildren];
  const int keepCount = CurrentChildren(keep, MaxCallerChildren);

  // The ending signals are held until the run's group is armed for their handler.
  sigset_t ending, callerMask;
  sigemptyset(&ending);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&ending, signal);
  sigprocmask(SIG_BLOCK, &ending, &callerMask);

  std::cout.flush();
  std::fflush(nullptr);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child < 0) {
    const int error = errno;
    sigprocmask(SIG_SETMASK, &callerMask, nullptr);
    return {std::nullopt, CannotRun(error)};
  }
  if (child == 0) {
    close(r.resultPipe[0]);
    close(r.outputPipe[0]);
    StartChild(parent, r.resultPipe[1], r.outputPipe[1], r.forks, work, callerMask);
  }
  setpgid(child, child);
  ArmRunEnd(child);
  r.armed = true;
  sigprocmask(SIG_SETMASK, &callerMask, nullptr);
  close(r.resultPipe[1]);
  close(r.outputPipe[1]);
  r.resultPipe[1] = r.outputPipe[1] = -1;
  fcntl(r.resultPipe[0], F_SETFL, O_NONBLOCK);
  fcntl(r.outputPipe[0], F_SETFL, O_NONBLOCK);
  // Readable when the child has ended; without it (an old kernel) the loop looks every 10 ms.
  r.pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));

  // Neither pipe's end of file is awaited: a process the routine started may hold them open.
  const auto deadline = TClock::now() + std::chrono::seconds(limitSeconds);
  std::string received;
  std::uint64_t receivedBytes = 0, outputBytes = 0;
  bool resultOpen = true, outputOpen = true, ended = false;
  while (!(ended = ChildEnded(child))) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    if (left <= 0) break;
    pollfd p[3] = {{resultOpen ? r.resultPipe[0] : -1, POLLIN, 0},
                   {outputOpen ? r.outputPipe[0] : -1, POLLIN, 0},
                   {r.pidfd, POLLIN, 0}};
    poll(p, 3, static_cast<int>(std::min<long long>(left, r.pidfd >= 0 ? 1000 : 10)));
    if (resultOpen) resultOpen = Drain(r.resultPipe[0], &received, receivedBytes);
    if (outputOpen) outputOpen = Drain(r.outputPipe[0], nullptr, outputBytes);
  }
  int status = 0;
  if (!ended) {
    kill(-child, SIGKILL);
    waitpid(child, &status, 0);
    EndRunProcesses(child, keep, keepCount);
    return {std::nullopt, "the routine did not finish within " + std::to_string(limitSeconds) + " s", outputBytes};
  }
  if (resultOpen) Drain(r.resultPipe[0], &received, receivedBytes);
  if (outputOpen) Drain(r.outputPipe[0], nullptr, outputBytes);
  waitpid(child, &status, 0);
  const TGroupEnd group = EndRunProcesses(child, keep, keepCount);
  // Whatever the copies wrote before they were killed.
  Drain(r.outputPipe[0], nullptr, outputBytes);
  const auto failed = [&](std::string failure) { return TRun{std::nullopt, std::move(failure), outputBytes}; };

  if (group.lingered) return failed("the routine started a process that did not end");
  if (const int exitStatus = r.forks->exitStatus.load(); exitStatus >= 0)
    return failed("the routine ended the process (status " + std::to_string(exitStatus & 0xFF) + ")");
  if (WIFSIGNALED(status)) return failed("the routine crashed (" + SignalName(WTERMSIG(status)) + ")");
  constexpr std::size_t Header = 1 + sizeof(std::uint64_t);
  std::uint64_t size = 0;
  if (received.size() >= Header) std::memcpy(&size, received.data() + 1, sizeof size);
  const bool complete = received.size() >= Header && received.size() - Header == size;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !complete)
    return failed("the routine ended the process (status " + std::to_string(WEXITSTATUS(status)) + ")");
  if (r.forks->forks.load() > 0) return failed("the routine forked the process");
  if (group.others) return failed("the routine started a process");
  std::string text = received.substr(Header);
  if (received[0] == ResultTag) return {std::move(text), std::nullopt, outputBytes};
  return failed(std::move(text));
}
