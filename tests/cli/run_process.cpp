#include "run_process.h"

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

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
  std::string ReadAll() const { return ReadFrom(fd_, true); }

  static std::string ReadFrom(int fd, bool rewind) {
    if (rewind) lseek(fd, 0, SEEK_SET);
    std::string text;
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
      else if (n < 0 && errno == EINTR) continue;
      else break;  // end of file, or EIO once a pty's slave side has closed
    }
    return text;
  }

 private:
  int fd_;
};

}  // namespace

TProcessResult RunProcess(const std::string& executable, const std::vector<std::string>& arguments,
                          const TProcessOptions& options) {
  TCaptureFile out, err;
  int ptyMaster = -1, ptySlave = -1;
  if (options.stderrIsTerminal && openpty(&ptyMaster, &ptySlave, nullptr, nullptr, nullptr) != 0)
    throw std::runtime_error("openpty failed");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out.fd(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, options.stderrIsTerminal ? ptySlave : err.fd(), STDERR_FILENO);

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
  const int spawned = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("posix_spawn " + executable + ": " + std::strerror(spawned));

  TProcessResult result;
  if (options.stderrIsTerminal) {
    // Read the terminal while the child runs, so that it never blocks on a full pty buffer;
    // the read ends with EIO once the child has exited and the slave side is closed.
    close(ptySlave);
    result.err = TCaptureFile::ReadFrom(ptyMaster, false);
    close(ptyMaster);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  result.out = out.ReadAll();
  if (!options.stderrIsTerminal) result.err = err.ReadAll();
  return result;
}
