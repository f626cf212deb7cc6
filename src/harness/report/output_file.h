// Files a run writes (case files, reports, pages, JUnit results). A regular file is written to a
// temporary file in the same folder and renamed over the final name only when the whole output
// is written, so an interrupted or failed run leaves the old file (or none) in place, never a
// partial one that reads back as a valid shorter file. A FIFO, a device or "-" (standard output)
// cannot be replaced by a rename: those are written directly.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Throws TWorkbenchError with the reason when PATH cannot be written ("-" always can), so a run
// can refuse before it starts its work rather than fail after it.
void CheckWritable(const std::string& path);

// Throws TWorkbenchError when two outputs (option name, path) name the same file, which would
// silently keep only the last one written; "-" twice is two documents on standard output.
void CheckDistinctOutputs(const std::vector<std::pair<std::string, std::string>>& optionAndPath);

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

  std::string Path_;
  std::string TemporaryPath_;  // empty when written directly
  std::uint64_t Reserved_ = 0;
  std::unique_ptr<char[]> Buffer_;
  std::ofstream File_;
  bool ToStandardOutput_ = false;
  bool Committed_ = false;
  int Slot_ = -1;  // the temporary file's entry in the table the signal handler cleans
};
