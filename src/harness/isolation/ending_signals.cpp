#include "harness/isolation/ending_signals.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <mutex>

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Fixed tables: the handler may only read memory that no allocation moves.
constexpr int Slots = 16;
constexpr std::size_t PathCapacity = 4096;
char TemporaryPaths[Slots][PathCapacity];
std::atomic<bool> SlotUsed[Slots];
std::mutex SlotMutex;

std::atomic<pid_t> RunGroup{0};

// ---- processes, read from /proc with system calls alone --------------------------------------

struct TDirectoryEntry {
  ino64_t inode;
  off64_t offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

// The parent of process `pid` from /proc/PID/stat, or -1 when it has gone.
pid_t ParentOf(const char* pid) {
  char path[64] = "/proc/";
  std::strncat(path, pid, 32);
  std::strcat(path, "/stat");
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[512];
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return -1;
  text[got] = '\0';
  // "PID (NAME) STATE PPID ...": the name may hold anything, so the last ')' ends it.
  const char* close = std::strrchr(text, ')');
  if (!close || close[1] == '\0' || close[2] == '\0') return -1;
  const char* at = close + 3;
  while (*at && *at != ' ') ++at;
  pid_t parent = 0;
  for (++at; *at >= '0' && *at <= '9'; ++at) parent = parent * 10 + (*at - '0');
  return parent;
}

// Calls `visit(name)` for every entry of the folder `path` whose name is a number.
template <typename Visit>
bool ForEachNumberIn(const char* path, Visit visit) {
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  alignas(8) char buffer[8192];
  for (;;) {
    const long got = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const TDirectoryEntry*>(buffer + at);
      at += entry->length;
      if (entry->name[0] >= '1' && entry->name[0] <= '9') visit(entry->name);
    }
  }
  close(fd);
  return true;
}

pid_t NumberOf(const char* text) {
  pid_t number = 0;
  for (; *text >= '0' && *text <= '9'; ++text) number = number * 10 + (*text - '0');
  return number;
}

// The children of each of this process's threads from /proc/self/task/TID/children, which the
// kernel keeps (CONFIG_PROC_CHILDREN): a few reads instead of one per process of the machine.
// False where the kernel has none.
template <typename Visit>
bool ForEachChildOfTasks(Visit visit) {
  bool listed = true;
  const bool found = ForEachNumberIn("/proc/self/task", [&](const char* task) {
    char path[64] = "/proc/self/task/";
    std::strncat(path, task, 20);
    std::strcat(path, "/children");
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      listed = false;
      return;
    }
    char text[4096];
    std::size_t kept = 0;
    for (;;) {
      const ssize_t got = read(fd, text + kept, sizeof text - 1 - kept);
      if (got <= 0) break;
      kept += static_cast<std::size_t>(got);
      text[kept] = '\0';
      // Every whole number read; a number cut at the end of the buffer waits for the next read.
      char* start = text;
      for (char* at = text; *at; ++at) {
        if (*at != ' ') continue;
        *at = '\0';
        if (at > start) visit(NumberOf(start));
        start = at + 1;
      }
      kept = static_cast<std::size_t>(text + kept - start);
      std::memmove(text, start, kept);
    }
    if (kept > 0) {
      text[kept] = '\0';
      visit(NumberOf(text));
    }
    close(fd);
  });
  return found && listed;
}

// Calls `visit(pid)` for every child of this process (a child may be visited twice when the
// kernel's lists are read and it moves meanwhile; visits are idempotent).
template <typename Visit>
void ForEachChild(Visit visit) {
  if (ForEachChildOfTasks(visit)) return;
  const pid_t self = getpid();
  ForEachNumberIn("/proc", [&](const char* pid) {
    if (ParentOf(pid) == self) visit(NumberOf(pid));
  });
}

bool Kept(pid_t pid, const pid_t* keep, int keepCount) {
  for (int i = 0; i < keepCount; ++i)
    if (keep[i] == pid) return true;
  return false;
}

void EndEverything(int signal) {
  for (int slot = 0; slot < Slots; ++slot)
    if (SlotUsed[slot].load()) unlink(TemporaryPaths[slot]);
  if (const pid_t group = RunGroup.load(); group > 0) {
    kill(-group, SIGKILL);
    KillDescendantsExcept(nullptr, 0);
  }
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigaction(signal, &standard, nullptr);
  raise(signal);  // delivered as the handler returns and unmasks it
}

// Installs the handler for each ending signal the program leaves at its default; a signal
// already handled by it is left as it is.
void InstallHandler() {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  struct sigaction action {};
  action.sa_handler = EndEverything;
  sigemptyset(&action.sa_mask);
  for (int signal : EndingSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : EndingSignals) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) sigaction(signal, &action, nullptr);
  }
}

}  // namespace

int ArmTemporaryFileRemoval(const std::string& path) {
  InstallHandler();
  if (path.size() >= PathCapacity) return -1;
  std::lock_guard lock(SlotMutex);
  for (int slot = 0; slot < Slots; ++slot) {
    if (SlotUsed[slot].load()) continue;
    std::memcpy(TemporaryPaths[slot], path.c_str(), path.size() + 1);
    SlotUsed[slot].store(true);
    return slot;
  }
  return -1;
}

void DisarmTemporaryFileRemoval(int slot) {
  if (slot >= 0 && slot < Slots) SlotUsed[slot].store(false);
}

void ArmRunEnd(pid_t group) {
  InstallHandler();
  RunGroup.store(group);
}

void DisarmRunEnd() { RunGroup.store(0); }

void ForgetEndingCleanupInChild() {
  RunGroup.store(0);
  for (auto& used : SlotUsed) used.store(false);
}

int CurrentChildren(pid_t* children, int capacity) {
  int count = 0;
  ForEachChild([&](pid_t pid) {
    if (count < capacity) children[count++] = pid;
  });
  return count;
}

bool KillDescendantsExcept(const pid_t* keep, int keepCount) {
  bool any = false;
  // Each pass kills the children left; their own children come back to this process (the
  // subreaper) as they die, for the next pass. A bounded number of passes: a process that cannot
  // be killed (one being traced) is left rather than waited on for ever.
  for (int pass = 0; pass < 2000; ++pass) {
    bool found = false;
    ForEachChild([&](pid_t pid) {
      if (Kept(pid, keep, keepCount)) return;
      found = any = true;
      kill(pid, SIGKILL);
      int status = 0;
      waitpid(pid, &status, WNOHANG);
    });
    if (!found) break;
    const timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
  return any;
}
