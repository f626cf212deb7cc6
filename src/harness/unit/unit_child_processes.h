// RunInParallelChildProcesses' loop, shared by the glibc program (unit_system.cpp) and the i386
// program with no C library (src/nolibc/unit_system_nolibc.cpp): each gives it the system's calls
// as a small class, so that the loop (start, read, time out, reap, judge) is written once and
// pulls nothing of the C library into the program that has none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "harness/unit/unit_system.h"

// The exit status of a child whose work threw: it could not run, and its note says why.
inline constexpr int ChildCouldNotRunStatus = 124;
// Linux's SIGKILL, by which a late child is ended.
inline constexpr int ChildKillSignal = 9;

// A child process at work: its pid, the ends of its result pipe and its note pipe (-1 once
// closed), what each gave so far.
struct TRunningChild {
  int pid = -1;
  int out = -1;
  int notes = -1;
  std::size_t index = 0;
  double start = 0;
  std::string bytes, note;
};

// The note a child's fatal-signal handler writes: "SIGILL at 0x401a2c" for the signal's name (six
// letters) and the faulting address; its length. `note` holds 64 bytes. Calls nothing that a
// signal handler may not.
inline std::size_t UnitCrashNote(char* note, const char* name, std::uintptr_t address) {
  std::memcpy(note, name, 6);
  std::memcpy(note + 6, " at 0x", 6);
  std::size_t length = 12;
  bool digits = false;
  for (int shift = static_cast<int>(sizeof address * 8) - 4; shift >= 0; shift -= 4) {
    const unsigned digit = (address >> shift) & 15;
    if (!digit && !digits && shift != 0) continue;
    digits = true;
    note[length++] = "0123456789abcdef"[digit];
  }
  return length;
}

// `TSystem` gives:
//   TRunningChild Start(std::size_t index)  a child at work on `index`, its pipes non-blocking
//   long Read(int fd, char* buffer, std::size_t size)  bytes read, 0 at the end, -errno
//   bool Pending(long result)  a Read result that means "nothing yet" (EAGAIN, EINTR)
//   void Close(int fd); void Poll(const std::vector<int>& fds, int milliseconds)  for reading
//   void Kill(int pid); int Wait(int pid)  the wait status, in Linux's encoding
//   std::string SignalText(int signal)  a signal's name where the child left no note
//   [[noreturn]] void ChildCouldNotRun(const std::string& note)
template <class TSystem>
std::vector<TChildProcessResult> RunChildProcessLoop(std::size_t count, unsigned wanted, double hangSeconds,
                                                     TSystem& system) {
  std::vector<TChildProcessResult> results(count);
  std::vector<TRunningChild> running;
  std::vector<char> buffer(65536);
  std::size_t next = 0;
  while (next < count || !running.empty()) {
    while (next < count && running.size() < wanted) {
      TRunningChild child = system.Start(next);
      child.index = next++;
      child.start = UnitClockSeconds();
      running.push_back(std::move(child));
    }
    std::vector<int> fds;
    for (const TRunningChild& child : running) {
      fds.push_back(child.out);
      fds.push_back(child.notes);
    }
    system.Poll(fds, 100);
    for (std::size_t c = 0; c < running.size();) {
      TRunningChild& child = running[c];
      for (int* fd : {&child.out, &child.notes}) {
        if (*fd < 0) continue;
        long n;
        while ((n = system.Read(*fd, buffer.data(), buffer.size())) > 0)
          (fd == &child.out ? child.bytes : child.note).append(buffer.data(), static_cast<std::size_t>(n));
        if (n == 0 || !system.Pending(n)) {
          system.Close(*fd);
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
        system.Kill(child.pid);
      }
      const int status = system.Wait(child.pid);
      for (int fd : {child.out, child.notes})
        if (fd >= 0) system.Close(fd);
      const int signal = status & 0x7F, exitStatus = (status >> 8) & 0xFF;
      const bool signalled = signal != 0 && signal != 0x7F;
      if (late && (child.out >= 0 || child.notes >= 0 || (signalled && signal == ChildKillSignal))) {
        result.hung = true;
        result.failure = "hung (no result after " + std::to_string(static_cast<long long>(hangSeconds)) + " s)";
      } else if (signalled) {
        result.failure = "crashed (" + (child.note.empty() ? system.SignalText(signal) : child.note) + ")";
      } else if (exitStatus == ChildCouldNotRunStatus) {
        system.ChildCouldNotRun(child.note);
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
