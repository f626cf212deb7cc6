// Case files written as their cases are made: in constant memory however many, the lines
// formatted on all cores and written in order. The form is the one case_stream.h reads.
#pragma once

#include <atomic>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "harness/cases/case_check.h"

// A write of case lines failed: the message is the reason ("No space left on device"), for the
// caller that knows the file to name it.
class TCaseWriteError : public TWorkbenchError {
 public:
  using TWorkbenchError::TWorkbenchError;
};

// The head of a file in this program's form: "# rounding NAME", then "# function NAME" when the
// file holds one width (`width`). A file in testfloat_gen's own form has no head.
void WriteCaseHead(std::ostream& out, const std::string& rounding, std::optional<TSweepWidth> width);

// Every case of `source`, at `width`, with the store model's outcome under `rounding` (rmNearest
// ...), one line each: operand, result and flags in hexadecimal. Throws TCaseWriteError when the
// stream fails.
void WriteCaseLines(std::ostream& out, TSweepWidth width, const TCaseSource& source, unsigned rounding,
                    unsigned threads = 0);

// Case lines of one width put from several threads at once, in blocks of `blockCases`
// consecutive cases in any order, and written in the order of the cases by a thread of its own:
// at most `inFlight` blocks wait to be written, so the memory stays bounded however many cases.
class TCaseLineStream {
 public:
  TCaseLineStream(std::ostream& out, TSweepWidth width, std::uint64_t count, std::uint64_t blockCases,
                  unsigned inFlight);
  ~TCaseLineStream();  // without Finish: the writing is abandoned
  TCaseLineStream(const TCaseLineStream&) = delete;
  TCaseLineStream& operator=(const TCaseLineStream&) = delete;

  // The block of cases from `first` (a multiple of blockCases) with their outcomes; waits while
  // the block `inFlight` before it is not yet written.
  void Put(std::uint64_t first, std::span<const TCaseOperand> cases, std::span<const TStoreOutcome> outcomes);
  // Once every block is put: waits for the writing and flushes the stream; TCaseWriteError when
  // the stream failed, TWorkbenchError when a block was never put (the writing is abandoned).
  void Finish();

 private:
  struct TSlot;
  void Write();
  void Abandon();

  std::ostream& out_;
  TSweepWidth width_;
  std::uint64_t blocks_, blockCases_;
  std::vector<TSlot> ring_;
  std::atomic<bool> failed_{false}, abandoned_{false};
  int writeError_ = 0;  // the errno of the failed write, set before failed_
  std::atomic<std::uint64_t> put_{0};
  std::thread writer_;
};

// The length of every case line of `width`, its end included.
std::size_t CaseLineLength(TSweepWidth width);

// One case's line with its line end, as WriteCaseLines writes it.
std::string CaseLine(TSweepWidth width, const TCaseOperand& operand, const TStoreOutcome& outcome);
