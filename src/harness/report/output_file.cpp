#include "harness/report/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>

#include "core/errors.h"

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

[[noreturn]] void ThrowCannotWrite(const std::string& path, const std::string& reason) {
  throw TWorkbenchError("cannot write " + path + ": " + reason);
}

// Temporary files still open, removed by the handler of a terminating signal (Ctrl-C, kill,
// a closed terminal) before the signal takes its default course. A fixed table of fixed buffers:
// the handler may only read memory that no allocation moves, and call unlink.
constexpr int kSlots = 16;
constexpr size_t kPathCapacity = 4096;
char TemporaryPaths[kSlots][kPathCapacity];
std::atomic<bool> SlotUsed[kSlots];
std::mutex SlotMutex;

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The handler stays installed, and masks every ending signal, until the files are gone: a second
// signal (Ctrl-C twice, or timeout's signal to the process and then to its group) waits on this
// thread and runs the handler again on another, instead of ending the program before the
// files are removed. Then the signal takes its default course.
void RemoveTemporaryFilesAndDie(int signal) {
  for (int slot = 0; slot < kSlots; ++slot)
    if (SlotUsed[slot].load()) unlink(TemporaryPaths[slot]);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigaction(signal, &standard, nullptr);
  raise(signal);  // delivered as the handler returns and unmasks it
}

// Installs the handler for the terminating signals the program leaves at their default.
void InstallCleanupHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryFilesAndDie;
    sigemptyset(&action.sa_mask);
    for (int signal : EndingSignals) sigaddset(&action.sa_mask, signal);
    for (int signal : EndingSignals) {
      struct sigaction current {};
      if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) sigaction(signal, &action, nullptr);
    }
  });
}

int TakeSlot(const std::string& path) {
  if (path.size() >= kPathCapacity) return -1;
  std::lock_guard lock(SlotMutex);
  for (int slot = 0; slot < kSlots; ++slot) {
    if (SlotUsed[slot].load()) continue;
    std::memcpy(TemporaryPaths[slot], path.c_str(), path.size() + 1);
    SlotUsed[slot].store(true);
    return slot;
  }
  return -1;
}

void ReleaseSlot(int slot) {
  if (slot >= 0) SlotUsed[slot].store(false);
}

// The mode a new file gets from open(2) with 0666 and the process's umask.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void CheckWritable(const std::string& path) {
  if (path == "-") return;
  if (path.empty()) ThrowCannotWrite("\"\"", "the name is empty");
  struct stat status {};
  if (stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) ThrowCannotWrite(path, "is a directory");
    if (access(path.c_str(), W_OK) != 0) ThrowCannotWrite(path, std::strerror(errno));
    // A regular file is replaced by a rename, which needs the folder writable too.
    if (!S_ISREG(status.st_mode)) return;
  } else if (errno != ENOENT) {
    ThrowCannotWrite(path, std::strerror(errno));
  }
  const std::string folder = FolderOf(path);
  struct stat folderStatus {};
  if (stat(folder.c_str(), &folderStatus) != 0) ThrowCannotWrite(path, std::strerror(errno));
  if (!S_ISDIR(folderStatus.st_mode)) ThrowCannotWrite(path, folder + " is not a directory");
  if (access(folder.c_str(), W_OK | X_OK) != 0) ThrowCannotWrite(path, std::strerror(errno));
}

void CheckDistinctOutputs(const std::vector<std::pair<std::string, std::string>>& optionAndPath) {
  // Two names are one file when they resolve to the same existing file, or to the same name in
  // the same existing folder.
  const auto identity = [](const std::string& path) -> std::string {
    if (path == "-") return "-";
    struct stat status {};
    if (stat(path.c_str(), &status) == 0)
      return "inode " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (stat(FolderOf(path).c_str(), &status) == 0)
      return "inode " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + "/" + name;
    return "path " + path;
  };
  for (size_t i = 0; i < optionAndPath.size(); ++i)
    for (size_t j = i + 1; j < optionAndPath.size(); ++j) {
      const auto& [firstOption, firstPath] = optionAndPath[i];
      const auto& [secondOption, secondPath] = optionAndPath[j];
      if (identity(firstPath) != identity(secondPath)) continue;
      if (firstPath == "-")
        throw TWorkbenchError(firstOption + " and " + secondOption + " both write to standard output");
      throw TWorkbenchError(firstOption + " and " + secondOption + " name the same file " + secondPath);
    }
}

TOutputFile::TOutputFile(const std::string& path) : Path_(path) {
  if (path == "-") {
    ToStandardOutput_ = true;
    return;
  }
  CheckWritable(path);
  // Large outputs (millions of case lines) are written in big blocks.
  constexpr size_t kBufferSize = 1 << 20;
  Buffer_ = std::make_unique<char[]>(kBufferSize);
  File_.rdbuf()->pubsetbuf(Buffer_.get(), kBufferSize);

  struct stat status {};
  const bool exists = stat(path.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode)) {
    File_.open(path, std::ios::binary | std::ios::out | std::ios::trunc);
    if (!File_) ThrowCannotWrite(path, std::strerror(errno));
    return;
  }
  InstallCleanupHandler();
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string pattern = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                        "." + name + ".XXXXXX";
  const int descriptor = mkstemp(pattern.data());
  if (descriptor < 0) ThrowCannotWrite(path, std::strerror(errno));
  // The finished file gets the mode the old one had, or the one a new file would get.
  fchmod(descriptor, exists ? (status.st_mode & 07777) : NewFileMode());
  close(descriptor);
  TemporaryPath_ = pattern;
  Slot_ = TakeSlot(TemporaryPath_);
  File_.open(TemporaryPath_, std::ios::binary | std::ios::out | std::ios::trunc);
  if (!File_) {
    const std::string reason = std::strerror(errno);
    Discard();
    ThrowCannotWrite(path, reason);
  }
}

TOutputFile::~TOutputFile() {
  if (!Committed_) Discard();
}

std::ostream& TOutputFile::Stream() { return ToStandardOutput_ ? std::cout : File_; }

void TOutputFile::Reserve(std::uint64_t bytes) {
  // At most this much ahead: a run of billions of cases does not take the disk's room at its
  // start, and the part beyond is written as without it.
  constexpr std::uint64_t MaxReserved = std::uint64_t{1} << 30;
  bytes = std::min(bytes, MaxReserved);
  if (TemporaryPath_.empty() || bytes <= Reserved_) return;
  const int descriptor = open(TemporaryPath_.c_str(), O_WRONLY | O_CLOEXEC);
  if (descriptor < 0) return;
  struct stat status {};
  if (fstat(descriptor, &status) == 0) {
    // The file's size becomes `bytes`, its blocks reading as zeros until the stream writes over
    // them from the start. A failed allocation may keep some blocks: they are given back.
    if (fallocate(descriptor, 0, 0, static_cast<off_t>(bytes)) == 0)
      Reserved_ = bytes;
    else
      (void)ftruncate(descriptor, status.st_size);
  }
  close(descriptor);
}

void TOutputFile::Commit() {
  if (Committed_) return;
  if (ToStandardOutput_) {
    std::cout.flush();
    if (!std::cout) ThrowCannotWrite("standard output", "the write failed");
    Committed_ = true;
    return;
  }
  File_.flush();
  // Where room was made ahead, the length written tells where the file ends (only a regular
  // file has a position to ask for).
  const std::streamoff length = Reserved_ > 0 ? static_cast<std::streamoff>(File_.tellp()) : 0;
  const bool written = static_cast<bool>(File_) && length >= 0;
  File_.close();
  if (!written || File_.fail()) {
    Discard();
    ThrowCannotWrite(Path_, "the write failed (is the disk full?)");
  }
  if (Reserved_ > static_cast<std::uint64_t>(length) && truncate(TemporaryPath_.c_str(), length) != 0) {
    const std::string reason = std::strerror(errno);
    Discard();
    ThrowCannotWrite(Path_, reason);
  }
  if (!TemporaryPath_.empty() && std::rename(TemporaryPath_.c_str(), Path_.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    Discard();
    ThrowCannotWrite(Path_, reason);
  }
  ReleaseSlot(Slot_);
  Slot_ = -1;
  Committed_ = true;
}

void TOutputFile::Discard() {
  if (File_.is_open()) File_.close();
  if (!TemporaryPath_.empty()) unlink(TemporaryPath_.c_str());
  ReleaseSlot(Slot_);
  Slot_ = -1;
}
