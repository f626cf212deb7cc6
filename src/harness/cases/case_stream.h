// Case files read as streams, in constant memory whatever their size, and checked as they are
// read on all cores.
//
// A case file holds one case a line in the raw hexadecimal form of TestFloat's testfloat_gen:
// the operand, the 64-bit result and the flags, separated by spaces or tabs:
//
//   3FF8000000000000 0000000000000002 01
//
// The operand has 8 hex digits for a Single, 16 for a Double and 20 for an Extended (four of sign
// and exponent, then sixteen of significand), so one file may hold cases of every width; the
// result has 16; the flags 2, 0x10 for invalid and 0x01 for inexact (precision). Before the cases
// the file may have a head of '#' lines: "# rounding NAME" (nearest, down, up, truncate) and
// "# function NAME" (extF80_to_i64, f64_to_i64, f32_to_i64, as TestFloat names them); a file of
// testfloat_gen has none. Empty lines are skipped anywhere.
//
// The file is read in chunks that end at a line's end, taken in turn by the checking threads,
// which parse and check them at once. A case's number in the run is a number that orders as its
// line does (the chunk's place, then the line's place in it): the threads cannot know the line
// without counting the lines of every earlier chunk, so the numbers become lines at the end.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/errors.h"
#include "harness/cases/case_check.h"
#include "harness/cases/case_line.h"

// No valid line is longer (40 characters of fields and room for generous spacing or a head):
// a longer one is refused at once, so that a file of no line ends (/dev/zero) ends quickly.
inline constexpr std::size_t MaxCaseLineBytes = 256;

// What the head of a case file says.
struct TCaseFileHead {
  std::optional<std::string> rounding;  // "# rounding NAME": nearest, down, up or truncate
  std::optional<TSweepWidth> width;     // "# function NAME": the width of the function named
  std::uint64_t lines = 0;              // the lines of the head (its cases start after them)
};

// The cases of each width a file holds, in the order of TSweepWidth.
using TCaseCounts = std::array<std::uint64_t, 3>;

// What is wrong with a case file or its reading: the message names the file and, for its
// content, the line ("NAME:LINE: what is wrong").
class TCaseFileError : public TWorkbenchError {
 public:
  using TWorkbenchError::TWorkbenchError;
};

// A case file opened for reading, given by its path or as "-" for standard input ("standard
// input" in the messages). Every failure throws TCaseFileError.
class TCaseFileInput {
 public:
  // Opens the file and reads its head. `severalPasses`: it will be read more than once (or in
  // another process), so an input that cannot be read again (a pipe, a FIFO, a terminal) is first
  // copied to a temporary file (removed from its folder at once, so nothing is left behind).
  TCaseFileInput(const std::string& path, bool severalPasses);
  ~TCaseFileInput();
  TCaseFileInput(const TCaseFileInput&) = delete;
  TCaseFileInput& operator=(const TCaseFileInput&) = delete;

  const std::string& Name() const { return name_; }
  const TCaseFileHead& Head() const { return head_; }

 private:
  friend class TCaseFilePass;
  std::string name_;
  int fd_ = -1;
  bool positional_ = false;                   // read with pread from `start_`: a regular file or the copy
  bool passed_ = false;                       // a pass has read a stream that cannot be read again
  std::uint64_t start_ = 0;                   // the cases' first byte
  std::uint64_t length_ = ~std::uint64_t{0};  // a file's length when it was opened
  std::string pending_;                       // a stream's bytes read past the head
  TCaseFileHead head_;
};

// The result of checking a routine against a file.
struct TCaseFileCheck {
  TCaseCheckResult result;  // the numbers in it are the cases' lines
  TCaseCounts counts;       // the file's cases of each width (as far as it was read)
  auto Fields() { return std::tie(result, counts); }
};

// Checks `routine` against the outcomes in the file of the cases of its width (CheckCaseBlocks).
// A malformed line throws TCaseFileError, the first in the file, once the threads have stopped.
TCaseFileCheck CheckCaseFile(const TCaseRoutine& routine, TCaseFileInput& input, const TCaseCheckOptions& options);

// Reads the file once without checking: its cases of each width. A malformed line throws.
TCaseCounts SurveyCaseFile(TCaseFileInput& input, unsigned threads = 0);
