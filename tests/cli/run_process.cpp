#include "run_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A temporary file that the child writes and the parent reads back afterwards: no pipe, so
// no deadlock however much either stream holds.
class TCaptureFile {
 public:
  TCaptureFile() {
    char name[] = "/tmp/roundbench-cli-test-XXXXXX";
    fd_ = mkstemp(name);
    if (fd_ < 0) throw std::runtime_error("mkstemp failed");
    unlink(name);
  }
  ~TCaptureFile() { close(fd_); }
  int fd() const { return fd_; }
  std::string ReadAll() const {
    lseek(fd_, 0, SEEK_SET);
    std::string text;
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n > 0)
        text.append(buffer, static_cast<std::size_t>(n));
      else if (n < 0 && errno == EINTR)
        continue;
      else
        break;
    }
    return text;
  }

 private:
  int fd_;
};

// Reads every open pty master until its slave side has closed (EIO), all at once, so that the
// child never blocks on a full pty buffer.
void ReadTerminals(std::vector<std::pair<int, std::string*>> terminals) {
  while (!terminals.empty()) {
    std::vector<pollfd> fds;
    for (const auto& terminal : terminals) fds.push_back({terminal.first, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = fds.size(); i-- > 0;) {
      if (!fds[i].revents) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0)
        terminals[i].second->append(buffer, static_cast<std::size_t>(n));
      else if (!(n < 0 && errno == EINTR))
        terminals.erase(terminals.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

struct TPty {
  int master = -1;
  int slave = -1;
  explicit TPty(bool wanted) {
    if (wanted && openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  }
  ~TPty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  bool open() const { return master >= 0; }
  void CloseSlave() {
    close(slave);
    slave = -1;
  }
};

// Starts the program with its stdout and stderr on `out` and `err`.
pid_t Spawn(const std::string& executable, const std::vector<std::string>& arguments, const TProcessOptions& options,
            int out, int err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.discardOutput) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
  }
  // As a shell starts it: the ending signals at their default and none blocked, whatever the
  // test runner left of them.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) sigaddset(&signals, signal);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argvText{executable};
  argvText.insert(argvText.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The extra entries first: getenv takes the first entry of a name.
  std::vector<std::string> envText = options.environment;
  for (char** e = environ; *e; ++e) envText.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid;
  const int spawned = (options.searchPath ? posix_spawnp : posix_spawn)(&pid, executable.c_str(), &actions, &attributes,
                                                                        argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) throw std::runtime_error("posix_spawn " + executable + ": " + std::strerror(spawned));
  return pid;
}

}  // namespace

pid_t StartProcess(const std::string& executable, const std::vector<std::string>& arguments,
                   const TProcessOptions& options) {
  TProcessOptions discarding = options;
  discarding.discardOutput = true;
  return Spawn(executable, arguments, discarding, -1, -1);
}

TProcessResult RunProcess(const std::string& executable, const std::vector<std::string>& arguments,
                          const TProcessOptions& options) {
  TCaptureFile out, err;
  TPty outTerminal(options.stdoutIsTerminal), errTerminal(options.stderrIsTerminal);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = Spawn(executable, arguments, options, outTerminal.open() ? outTerminal.slave : out.fd(),
                          errTerminal.open() ? errTerminal.slave : err.fd());

  TProcessResult result;
  // Read the terminals while the child runs; each read ends with EIO once the child has exited
  // and the slave side is closed.
  std::vector<std::pair<int, std::string*>> terminals;
  if (outTerminal.open()) {
    outTerminal.CloseSlave();
    terminals.push_back({outTerminal.master, &result.out});
  }
  if (errTerminal.open()) {
    errTerminal.CloseSlave();
    terminals.push_back({errTerminal.master, &result.err});
  }
  ReadTerminals(terminals);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.peakKilobytes = usage.ru_maxrss;
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (!outTerminal.open() && !options.discardOutput) result.out = out.ReadAll();
  if (!errTerminal.open() && !options.discardOutput) result.err = err.ReadAll();
  return result;
}
