// Files a run writes (case files, reports, pages, JUnit results), put in place whole or not at
// all. A regular file is written to an unnamed temporary file in the target's folder (O_TMPFILE)
// and linked under the final name only when the whole output is written, so an interrupted, failed
// or killed run (SIGKILL, the OOM killer, a batch system's timeout) leaves the old file (or none)
// in place, never a partial one that reads back as a valid shorter file, and leaves no temporary
// file either. Where the file system has no unnamed files, a named one beside the target takes
// its place, removed by the ending signals' handler (ending_signals.h) but not after SIGKILL.
// A symbolic link is followed: the file it points to is written, the temporary file beside that
// file, and the link stays. A FIFO, a device or "-" (standard output) cannot be replaced: those
// are written directly.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <ext/stdio_filebuf.h>

// Throws TWorkbenchError with the reason when PATH cannot be written ("-" always can), so a run
// can refuse before it starts its work rather than fail after it.
void CheckWritable(const std::string& path);

// A file a run reads or writes: its name for messages (an option's), its path ("-": standard
// input or output).
struct TRunFile {
  std::string name;
  std::string path;
  bool output = false;
};

// Throws TWorkbenchError when an output is the same file as an input or as another output (by
// device and inode where it exists, through links too; by folder and name where it does not yet),
// which would destroy the input or keep only the last output written; "-" for two outputs is two
// documents on standard output, for two inputs two readers of standard input.
void CheckDistinctFiles(const std::vector<TRunFile>& files);

// Writes `content` to PATH whole, as TOutputFile does; throws TWorkbenchError when it cannot.
void WriteOutputFile(const std::string& path, std::string_view content);

class TOutputFile {
 public:
  // Opens the output; throws TWorkbenchError when it cannot.
  explicit TOutputFile(const std::string& path);
  // Without Commit the temporary file is removed and the final name left untouched.
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  std::ostream& Stream();
  // The output will be about `bytes` long: a file written by rename gets its blocks (up to 1 GiB)
  // at once, which makes writing a large one about twice as fast as having the file system find
  // them write by write. What is not written is cut off at the commit; where the file system
  // cannot allocate ahead (or the disk has not the room), the writing goes on as without it.
  void Reserve(std::uint64_t bytes);
  // Flushes, checks that every write succeeded and puts the file in place; throws
  // TWorkbenchError (and removes the temporary file) when it cannot.
  void Commit();

  const std::string& Path() const { return Path_; }

 private:
  void Discard();

  std::string Path_;           // as given, for messages
  std::string Target_;         // the file written: Path_, or where its links lead
  std::string TemporaryPath_;  // a named temporary file's, while there is one
  std::uint64_t Reserved_ = 0;
  std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> Buffer_;  // owns the descriptor
  std::ostream File_{nullptr};
  bool ToStandardOutput_ = false;
  bool Direct_ = false;  // a FIFO or a device, written in place
  bool Committed_ = false;
  int Slot_ = -1;  // the named temporary file's entry in the ending signals' table
};
