#include "harness/isolation/isolated_run.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <thread>

namespace {

// The child's message: a tag, the length of the text, the text.
constexpr char ResultTag = 'R';
constexpr char ErrorTag = 'E';

using TClock = std::chrono::steady_clock;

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
  char tag = ResultTag;
  std::string text;
  try {
    text = work();
  } catch (const std::exception& error) {
    tag = ErrorTag;
    text = error.what();
  }
  const std::uint64_t size = text.size();
  const bool sent = WriteAll(fd, &tag, 1) && WriteAll(fd, reinterpret_cast<const char*>(&size), sizeof size) &&
                    WriteAll(fd, text.data(), text.size());
  // _exit: no atexit handlers or stdio flushes of the parent's state.
  _exit(sent ? 0 : 1);
}

// Reads until end of file or the deadline; false at the deadline.
bool ReadUntil(int fd, TClock::time_point deadline, std::string& received) {
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno != EINTR) return true;
    if (ready <= 0) continue;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return true;
    received.append(buffer, static_cast<std::size_t>(got));
  }
}

// Waits for the child until the deadline; false when it is still running then.
bool WaitUntil(pid_t child, TClock::time_point deadline, int& status) {
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child || (done < 0 && errno != EINTR)) return true;
    if (TClock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string SignalName(int signal) {
  const char* abbreviation = sigabbrev_np(signal);
  return abbreviation ? "SIG" + std::string(abbreviation) : "signal " + std::to_string(signal);
}

}  // namespace

TIsolatedText RunIsolatedText(const std::function<std::string()>& work, int limitSeconds) {
  int fds[2];
  if (pipe(fds) != 0)
    return {std::nullopt, std::string("cannot run the routine in a child process: ") + std::strerror(errno)};
  std::cout.flush();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    const int error = errno;
    close(fds[0]);
    close(fds[1]);
    return {std::nullopt, std::string("cannot run the routine in a child process: ") + std::strerror(error)};
  }
  if (child == 0) {
    close(fds[0]);
    RunChild(fds[1], work);
  }
  close(fds[1]);

  const auto deadline = TClock::now() + std::chrono::seconds(limitSeconds);
  std::string received;
  int status = 0;
  const bool ended = ReadUntil(fds[0], deadline, received) && WaitUntil(child, deadline, status);
  close(fds[0]);
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return {std::nullopt, "the routine did not finish within " + std::to_string(limitSeconds) + " s"};
  }

  constexpr std::size_t Header = 1 + sizeof(std::uint64_t);
  std::uint64_t size = 0;
  if (received.size() >= Header) std::memcpy(&size, received.data() + 1, sizeof size);
  const bool complete = received.size() >= Header && received.size() - Header == size;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && complete) {
    std::string text = received.substr(Header);
    if (received[0] == ResultTag) return {std::move(text), ""};
    return {std::nullopt, std::move(text)};
  }
  if (WIFSIGNALED(status)) return {std::nullopt, "the routine crashed (" + SignalName(WTERMSIG(status)) + ")"};
  return {std::nullopt, "the routine ended the process (status " + std::to_string(WEXITSTATUS(status)) + ")"};
}
