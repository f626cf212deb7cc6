#include "harness/report/output_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/errors.h"
#include "harness/isolation/ending_signals.h"

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

[[noreturn]] void ThrowCannotWrite(const std::string& path, const std::string& reason) {
  throw TWorkbenchError("cannot write " + path + ": " + reason);
}

// Where PATH's bytes end up: PATH itself, or the file a symbolic link (or a chain of them)
// points to, also one that does not exist yet. A loop of links is left to open() to refuse.
std::string FinalTarget(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat status {};
    if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
    char target[PATH_MAX];
    const ssize_t length = readlink(current.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return current;
    const std::string link(target, static_cast<std::size_t>(length));
    current = link.front() == '/' ? link : FolderOf(current) + "/" + link;
  }
  return current;
}

// The file systems without unnamed temporary files (O_TMPFILE) say so with one of these.
bool NoUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// An unnamed file in FOLDER, which a signal or a kill can never leave behind; -1 with errno.
int OpenUnnamed(const std::string& folder) { return open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600); }

// A named temporary file beside TARGET ("." + name + ".XXXXXX"), its path into `path`.
int OpenNamed(const std::string& target, std::string& path) {
  const size_t slash = target.find_last_of('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  path = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "." + name + ".XXXXXX";
  return mkostemp(path.data(), O_CLOEXEC);
}

// Gives the unnamed file `fd` the name NAME, which must not exist.
int LinkUnnamed(int fd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  // Without /proc, the descriptor itself (which needs CAP_DAC_READ_SEARCH).
  if (errno == ENOENT && linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return -1;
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
  const std::string target = FinalTarget(path);
  struct stat status {};
  if (stat(target.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) ThrowCannotWrite(path, "is a directory");
    if (access(target.c_str(), W_OK) != 0) ThrowCannotWrite(path, std::strerror(errno));
    // A FIFO or a device is written directly.
    if (!S_ISREG(status.st_mode)) return;
  } else if (errno != ENOENT) {
    ThrowCannotWrite(path, std::strerror(errno));
  }
  const std::string folder = FolderOf(target);
  struct stat folderStatus {};
  if (stat(folder.c_str(), &folderStatus) != 0) ThrowCannotWrite(path, std::strerror(errno));
  if (!S_ISDIR(folderStatus.st_mode)) ThrowCannotWrite(path, folder + " is not a directory");
  // The temporary file itself, made and dropped: permissions say little to root, and nothing
  // of a file system that takes no new files (/proc, /sys, one mounted read-only).
  int fd = OpenUnnamed(folder);
  if (fd < 0 && NoUnnamedFiles(errno)) {
    std::string named;
    fd = OpenNamed(target, named);
    if (fd >= 0) unlink(named.c_str());
  }
  if (fd < 0) ThrowCannotWrite(path, std::strerror(errno));
  close(fd);
}

void CheckDistinctFiles(const std::vector<TRunFile>& files) {
  // Two names are one file when they lead to the same existing file, or to the same name in the
  // same existing folder.
  const auto identity = [](const std::string& path) -> std::string {
    if (path == "-") return "-";
    const std::string target = FinalTarget(path);
    struct stat status {};
    if (stat(target.c_str(), &status) == 0)
      return "inode " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    const size_t slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (stat(FolderOf(target).c_str(), &status) == 0)
      return "inode " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + "/" + name;
    return "path " + target;
  };
  std::vector<std::string> identities;
  for (const TRunFile& file : files) identities.push_back(identity(file.path));
  for (size_t j = 0; j < files.size(); ++j)
    for (size_t i = 0; i < j; ++i) {
      const TRunFile& first = files[i];
      const TRunFile& second = files[j];
      if (identities[i] != identities[j]) continue;
      if (first.path == "-") {
        if (first.output && second.output)
          throw TWorkbenchError(first.name + " and " + second.name + " both write to standard output");
        if (!first.output && !second.output)
          throw TWorkbenchError(first.name + " and " + second.name + " both read standard input");
        continue;  // one reads standard input, the other writes standard output
      }
      if (!first.output && !second.output) continue;  // read twice: harmless
      if (first.output && second.output)
        throw TWorkbenchError(first.name + " and " + second.name + " name the same file " + second.path);
      const TRunFile& input = first.output ? second : first;
      const TRunFile& output = first.output ? first : second;
      throw TWorkbenchError(output.name + " names the input of " + input.name + " (" + output.path +
                            "): it would be overwritten");
    }
}

TOutputFile::TOutputFile(const std::string& path) : Path_(path) {
  if (path == "-") {
    ToStandardOutput_ = true;
    return;
  }
  CheckWritable(path);
  Target_ = FinalTarget(path);
  struct stat status {};
  const bool exists = stat(Target_.c_str(), &status) == 0;
  int fd = -1;
  if (exists && !S_ISREG(status.st_mode)) {
    fd = open(Target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) ThrowCannotWrite(path, std::strerror(errno));
    Direct_ = true;
  } else {
    fd = OpenUnnamed(FolderOf(Target_));
    if (fd < 0 && NoUnnamedFiles(errno)) {
      fd = OpenNamed(Target_, TemporaryPath_);
      if (fd >= 0) Slot_ = ArmTemporaryFileRemoval(TemporaryPath_);
    }
    if (fd < 0) ThrowCannotWrite(path, std::strerror(errno));
    // The finished file gets the mode the old one had, or the one a new file would get.
    fchmod(fd, exists ? (status.st_mode & 07777) : NewFileMode());
  }
  // Large outputs (millions of case lines) are written in big blocks.
  constexpr size_t BufferSize = 1 << 20;
  Buffer_ = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::out | std::ios::binary, BufferSize);
  File_.rdbuf(Buffer_.get());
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
  if (!Buffer_ || Direct_ || bytes <= Reserved_) return;
  const int fd = Buffer_->fd();
  struct stat status {};
  if (fstat(fd, &status) == 0) {
    // The file's size becomes `bytes`, its blocks reading as zeros until the stream writes over
    // them from the start. A failed allocation may keep some blocks: they are given back.
    if (fallocate(fd, 0, 0, static_cast<off_t>(bytes)) == 0)
      Reserved_ = bytes;
    else
      (void)ftruncate(fd, status.st_size);
  }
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
  const int fd = Buffer_->fd();
  if (!File_) {
    Discard();
    ThrowCannotWrite(Path_, "the write failed (is the disk full?)");
  }
  const auto fail = [this](int error) {
    Discard();
    ThrowCannotWrite(Path_, std::strerror(error));
  };
  // Where room was made ahead, the length written tells where the file ends.
  if (Reserved_ > 0) {
    const off_t length = lseek(fd, 0, SEEK_CUR);
    if (length < 0 || (Reserved_ > static_cast<std::uint64_t>(length) && ftruncate(fd, length) != 0)) fail(errno);
  }
  if (!Direct_ && TemporaryPath_.empty()) {
    // The unnamed file gets the final name at once where none is there; over an old file it
    // gets a name beside it for the moment of the rename (the one moment a kill can leave it).
    if (LinkUnnamed(fd, Target_) != 0) {
      if (errno != EEXIST) fail(errno);
      for (int attempt = 0;; ++attempt) {
        std::string named;
        const int placeholder = OpenNamed(Target_, named);
        if (placeholder < 0) fail(errno);
        close(placeholder);
        unlink(named.c_str());
        if (LinkUnnamed(fd, named) == 0) {
          TemporaryPath_ = named;
          Slot_ = ArmTemporaryFileRemoval(TemporaryPath_);
          break;
        }
        if (errno != EEXIST || attempt == 100) fail(errno);
      }
    }
  }
  if (!TemporaryPath_.empty() && std::rename(TemporaryPath_.c_str(), Target_.c_str()) != 0) fail(errno);
  DisarmTemporaryFileRemoval(Slot_);
  Slot_ = -1;
  TemporaryPath_.clear();
  const bool closed = Buffer_->close() != nullptr;
  File_.rdbuf(nullptr);
  Buffer_.reset();
  if (!closed) ThrowCannotWrite(Path_, "the write failed (is the disk full?)");
  Committed_ = true;
}

void TOutputFile::Discard() {
  File_.rdbuf(nullptr);
  Buffer_.reset();  // an unnamed file goes with its descriptor
  if (!TemporaryPath_.empty()) unlink(TemporaryPath_.c_str());
  TemporaryPath_.clear();
  DisarmTemporaryFileRemoval(Slot_);
  Slot_ = -1;
}

void WriteOutputFile(const std::string& path, std::string_view content) {
  TOutputFile file(path);
  file.Stream() << content;
  file.Commit();
}
