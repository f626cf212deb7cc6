/*
 * Formats cases as hexadecimal lines and passes them in blocks through a ring of slots to a single
 * writing thread. The workers of WriteCaseLines claim block numbers from a shared counter, fill in
 * the operands, compute the outcomes with ModelStore and call Put. A block's slot is its number
 * modulo the ring's size; `free` grants the slot to the thread that puts, `made` to the writer.
 * Finish must come after the last Put has returned, because it compares the number of blocks put
 * with the number expected.
 */
#include "harness/cases/case_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <thread>

#include "core/errors.h"
#include "harness/cases/case_line.h"
#include "harness/cases/testfloat_names.h"

namespace {

// Cases a thread formats at a time; twice as many blocks as threads are in flight.
constexpr std::uint64_t BlockCases = 8192;
// The longest line: 20 operand digits, 16 result digits, 2 flag digits, two spaces, the end.
constexpr std::size_t MaxLine = 20 + 1 + 16 + 1 + 2 + 1;

// Writes the line at `at` and returns its end.
char* FormatLine(char* at, TSweepWidth width, const TCaseOperand& operand, const TStoreOutcome& outcome) {
  switch (width) {
    case TSweepWidth::Extended:
      at = PutHex(at, operand.signExponent, 4);
      at = PutHex(at, operand.bits, 16);
      break;
    case TSweepWidth::Double:
      at = PutHex(at, operand.bits, 16);
      break;
    case TSweepWidth::Single:
      at = PutHex(at, operand.bits, 8);
      break;
  }
  *at++ = ' ';
  // The cast keeps the two's complement bits, so a result of -1 is written as FFFFFFFFFFFFFFFF.
  at = PutHex(at, static_cast<std::uint64_t>(outcome.result), 16);
  *at++ = ' ';
  at = PutHex(at, (outcome.invalid ? CaseInvalidFlag : 0u) | (outcome.inexact ? CaseInexactFlag : 0u), 2);
  *at++ = '\n';
  return at;
}

}  // namespace

void WriteCaseHead(std::ostream& out, const std::string& rounding, std::optional<TSweepWidth> width) {
  out << RoundingKey << rounding << '\n';
  if (width) out << "# function " << TestFloatFunctionName(*width) << '\n';
}

std::string CaseLine(TSweepWidth width, const TCaseOperand& operand, const TStoreOutcome& outcome) {
  char line[MaxLine];
  return {line, FormatLine(line, width, operand, outcome)};
}

// One place in the ring. `text` belongs to the putting thread from the moment `free` equals its
// block until it sets `made`, then to the writer until that moves `free` on, so the text needs no
// lock.
struct TCaseLineStream::TSlot {
  std::string text;
  std::atomic<std::uint64_t> free{0};                  // the block that may be made here next
  std::atomic<std::uint64_t> made{~std::uint64_t{0}};  // the block made here
};

// The number of blocks is rounded up: 20000 cases in blocks of 8192 make 3. Each slot first admits
// the block of its own index, and the thread starts last, once the slots are ready.
TCaseLineStream::TCaseLineStream(std::ostream& out, TSweepWidth width, std::uint64_t count, std::uint64_t blockCases,
                                 unsigned inFlight)
    : out_(out),
      width_(width),
      blocks_((count + blockCases - 1) / blockCases),
      blockCases_(blockCases),
      ring_(std::max(1u, inFlight)) {
  for (std::size_t s = 0; s < ring_.size(); ++s) ring_[s].free = s;
  writer_ = std::thread([this] { Write(); });
}

TCaseLineStream::~TCaseLineStream() { Abandon(); }

void TCaseLineStream::Abandon() {
  // After Finish the thread is already joined, so the destructor has nothing to do.
  if (!writer_.joinable()) return;
  abandoned_ = true;
  for (TSlot& slot : ring_) {
    // This value is no block's number and differs from the initial one: an atomic wait sleeps on
    // while the value is unchanged, so the writer would not wake to see `abandoned_`.
    slot.made = ~std::uint64_t{0} - 1;
    slot.made.notify_all();
  }
  writer_.join();
}

void TCaseLineStream::Put(std::uint64_t first, std::span<const TCaseOperand> cases,
                          std::span<const TStoreOutcome> outcomes) {
  const std::uint64_t block = first / blockCases_;
  TSlot& slot = ring_[block % ring_.size()];
  // In a ring of 4, block 5 goes to slot 1, whose `free` becomes 5 only when block 1 has been
  // written.
  for (std::uint64_t free; (free = slot.free.load()) != block;) {
    if (failed_) return;
    slot.free.wait(free);
  }
  // Sized for the longest lines, then cut to what was formatted.
  slot.text.resize(cases.size() * MaxLine);
  char* end = slot.text.data();
  for (std::size_t i = 0; i < cases.size(); ++i) end = FormatLine(end, width_, cases[i], outcomes[i]);
  slot.text.resize(static_cast<std::size_t>(end - slot.text.data()));
  // Set only when the text is complete, since the writer may use it at once.
  slot.made = block;
  slot.made.notify_one();
  ++put_;
}

void TCaseLineStream::Write() {
  for (std::uint64_t block = 0; block < blocks_; ++block) {
    TSlot& slot = ring_[block % ring_.size()];
    for (std::uint64_t made; (made = slot.made.load()) != block;) {
      if (abandoned_) return;
      slot.made.wait(made);
    }
    errno = 0;
    if (!out_.write(slot.text.data(), static_cast<std::streamsize>(slot.text.size()))) {
      // The threads waiting for a slot go on without putting their blocks.
      writeError_ = errno;
      failed_ = true;
      for (TSlot& s : ring_) {
        s.free = ~std::uint64_t{0} - 1;
        s.free.notify_all();
      }
      return;
    }
    // Admits the block one full turn of the ring later.
    slot.free = block + ring_.size();
    slot.free.notify_one();
  }
}

void TCaseLineStream::Finish() {
  // With a block missing, the writer would wait for it forever, so it is abandoned instead of
  // joined. After a failed write blocks may rightly be missing, and the write's own error is
  // reported.
  if (put_ != blocks_ && !failed_) {
    Abandon();
    throw TWorkbenchError("the cases cannot be written: the run that made them stopped");
  }
  writer_.join();
  // Flushed here, so that a failure of the last bytes is one of these lines, with its reason.
  errno = 0;
  if (!failed_ && !out_.flush()) writeError_ = errno;
  if (failed_ || !out_) throw TCaseWriteError(writeError_ != 0 ? std::strerror(writeError_) : "the write failed");
}

void WriteCaseLines(std::ostream& out, TSweepWidth width, const TCaseSource& source, unsigned rounding,
                    unsigned threads) {
  threads = CaseThreads(threads);
  const std::uint64_t blocks = (source.count + BlockCases - 1) / BlockCases;
  // No more threads than blocks, but at least one, so an empty source still gives a ring of two
  // slots.
  threads = static_cast<unsigned>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(threads, blocks)));
  TCaseLineStream lines(out, width, source.count, BlockCases, 2 * threads);
  std::atomic<std::uint64_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t)
    workers.emplace_back([&] {
      std::vector<TCaseOperand> operands(BlockCases);
      std::vector<TStoreOutcome> outcomes(BlockCases);
      for (std::uint64_t block; (block = next.fetch_add(1)) < blocks;) {
        const std::uint64_t first = block * BlockCases;
        // The last block may be short: of 20000 cases, block 2 starts at 16384 and holds 3616.
        const std::span<TCaseOperand> cases(operands.data(), std::min(BlockCases, source.count - first));
        source.fill(first, cases);
        for (std::size_t i = 0; i < cases.size(); ++i) outcomes[i] = ModelStore(width, cases[i], rounding);
        lines.Put(first, cases, std::span(outcomes).first(cases.size()));
      }
    });
  for (auto& worker : workers) worker.join();
  lines.Finish();
}

// Every field has a fixed number of digits, so any case's line has the width's length.
std::size_t CaseLineLength(TSweepWidth width) { return CaseLine(width, TCaseOperand{}, TStoreOutcome{}).size(); }
