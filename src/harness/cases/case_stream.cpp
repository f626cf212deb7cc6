#include "harness/cases/case_stream.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/errors.h"
#include "core/width.h"
#include "harness/cases/testfloat_names.h"

namespace {

constexpr std::string_view FunctionKey = "# function ";

// A case's number in a pass: the chunk's place above the line's place in the chunk. A chunk
// holds at most 1 MiB and a line, so far fewer than 2^24 lines.
constexpr unsigned LineBits = 24;
std::uint64_t NumberOf(std::uint64_t chunk, std::uint64_t line) { return chunk << LineBits | line; }

std::string SystemError() { return std::strerror(errno); }

bool IsBlank(std::string_view line) { return std::ranges::all_of(line, IsFieldSpace); }

struct TParsedCase {
  TSweepWidth width;
  TCaseOperand operand;
  TStoreOutcome outcome;
};

// The line as this program and testfloat_gen write it, fields at fixed places with one space
// between: read without splitting it into fields. False for any other line.
bool ParseCanonicalLine(std::string_view line, TParsedCase& c) {
  const std::size_t digits = line.size() - 20;  // the operand's
  if ((digits != 8 && digits != 16 && digits != 20) || line[digits] != ' ' || line[digits + 17] != ' ') return false;
  const char* at = line.data();
  std::uint64_t high = 0, value = 0, result = 0, flags = 0;
  if (digits == 20) {
    if (!ReadFixedHex(at, 4, high) || !ReadHex16(at + 4, value)) return false;
    c.width = TSweepWidth::Extended;
  } else if (digits == 16) {
    if (!ReadHex16(at, value)) return false;
    c.width = TSweepWidth::Double;
  } else {
    if (!ReadHex8(at, value)) return false;
    c.width = TSweepWidth::Single;
  }
  if (!ReadHex16(at + digits + 1, result) || !ReadFixedHex(at + digits + 18, 2, flags) ||
      (flags & ~std::uint64_t{CaseInvalidFlag | CaseInexactFlag}) != 0)
    return false;
  c.operand = {value, static_cast<std::uint16_t>(high)};
  c.outcome = {static_cast<std::int64_t>(result), (flags & CaseInvalidFlag) != 0, (flags & CaseInexactFlag) != 0};
  return true;
}

// One case line (not blank); the message of what is wrong with it, or empty.
std::string ParseCaseLine(std::string_view line, TParsedCase& c) {
  std::array<std::string_view, 3> fields;
  const std::size_t found = SplitFields(line, fields);
  if (fields[0].starts_with('#')) {
    // A head line among the cases: the head comes before the first case, where it says what
    // the cases are.
    const std::string_view text = line.substr(line.find('#'));
    for (const std::string_view key : {RoundingKey, FunctionKey})
      if (text.starts_with(key))
        return "a '" + std::string(key.substr(0, key.size() - 1)) +
               "' line after the first case: the head of a case file comes before its cases";
    return "a '#' line after the first case: only the head of a case file, before its cases, has them";
  }
  if (found != 3) return "expected three fields (operand, result, flags), found " + std::to_string(found);
  const std::string_view operand = fields[0];
  if (!WidthOfOperandDigits(operand.size()))
    return "the operand " + QuotedField(operand) + " must have 8 (Single), 16 (Double) or 20 (Extended) hex digits";
  if (!ReadOperandHex(operand, c.width, c.operand))
    return "the operand " + QuotedField(operand) + " is not hexadecimal";
  std::uint64_t result = 0, flags = 0;
  if (fields[1].size() != 16 || !ReadHex(fields[1], result))
    return "the result " + QuotedField(fields[1]) + " must have 16 hex digits";
  if (fields[2].size() != 2 || !ReadHex(fields[2], flags) ||
      (flags & ~std::uint64_t{CaseInvalidFlag | CaseInexactFlag}) != 0)
    return "the flags " + QuotedField(fields[2]) + " must be 2 hex digits of 10 (invalid) and 01 (inexact)";
  c.outcome = {static_cast<std::int64_t>(result), (flags & CaseInvalidFlag) != 0, (flags & CaseInexactFlag) != 0};
  return {};
}

const std::string LongLine = "the line is longer than " + std::to_string(MaxCaseLineBytes) + " bytes: not a case line";

// Reads up to `size` bytes at `offset` (a regular file, up to `length`) or from where the stream
// is; 0 at the end. Interrupted reads are retried; a failure throws.
std::size_t ReadSome(int fd, bool positional, std::uint64_t offset, char* into, std::size_t size,
                     const std::string& name, std::uint64_t length = ~std::uint64_t{0}) {
  if (positional) {
    if (offset >= length) return 0;
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, length - offset));
  }
  for (;;) {
    const ssize_t n = positional ? ::pread(fd, into, size, static_cast<off_t>(offset)) : ::read(fd, into, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EISDIR) throw TCaseFileError(name + " is a directory, not a case file");
    if (errno != EINTR) throw TCaseFileError(name + " cannot be read: " + SystemError());
  }
}

}  // namespace

// ---- opening ---------------------------------------------------------------------------------

TCaseFileInput::TCaseFileInput(const std::string& path, bool severalPasses) {
  name_ = path == "-" ? "standard input" : path;
  if (path == "-") {
    fd_ = STDIN_FILENO;
  } else {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw TCaseFileError("cannot open the case file " + path + ": " + SystemError());
  }
  try {
    struct stat status {};
    if (::fstat(fd_, &status) != 0) throw TCaseFileError(name_ + " cannot be read: " + SystemError());
    if (S_ISDIR(status.st_mode)) throw TCaseFileError(name_ + " is a directory, not a case file");
    positional_ = S_ISREG(status.st_mode);
    // A file that grows while it is read is read, by every pass, to the length it had here.
    if (positional_) length_ = static_cast<std::uint64_t>(status.st_size);

    // The head: blank lines and '#' lines up to the first other line, read in constant memory
    // however many (the bytes of the lines read are dropped as it goes: `consumed` of them).
    std::string text;
    bool end = false;
    std::size_t at = 0;
    std::uint64_t consumed = 0;
    const auto more = [&] {
      char buffer[1 << 16];
      const std::size_t n = ReadSome(fd_, positional_, consumed + text.size(), buffer, sizeof buffer, name_, length_);
      end = n == 0;
      text.append(buffer, n);
    };
    // A UTF-8 byte-order mark, as some editors write, before the first line.
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    while (text.size() < ByteOrderMark.size() && !end) more();
    if (std::string_view(text).starts_with(ByteOrderMark)) at = ByteOrderMark.size();
    for (;;) {
      std::size_t stop = text.find('\n', at);
      while (stop == std::string::npos && !end && text.size() - at <= MaxCaseLineBytes) {
        more();
        stop = text.find('\n', at);
      }
      // At the end of the file, a line too long for the head, or the first case: the head ends.
      if (at == text.size()) break;
      std::string_view line = std::string_view(text).substr(at, std::min(stop, text.size()) - at);
      if (line.size() > MaxCaseLineBytes || (line[0] != '#' && !IsBlank(line))) break;
      while (!line.empty() && IsFieldSpace(line.back())) line.remove_suffix(1);
      const std::uint64_t number = head_.lines + 1;
      const auto lineError = [&](const std::string& what) {
        return TCaseFileError(name_ + ":" + std::to_string(number) + ": " + what);
      };
      if (line.starts_with(RoundingKey)) {
        const auto rounding = RoundingControlName(line.substr(RoundingKey.size()));
        if (!rounding)
          throw lineError("the rounding " + QuotedField(line.substr(RoundingKey.size())) +
                          " is none of nearest, down, up, truncate (TestFloat's near_even, min, max, minMag)");
        if (head_.rounding) throw lineError("a second '# rounding' line");
        head_.rounding = *rounding;
      } else if (line.starts_with(FunctionKey)) {
        if (head_.width) throw lineError("a second '# function' line");
        try {
          head_.width = WidthOfTestFloatFunction(line.substr(FunctionKey.size()));
        } catch (const TWorkbenchError& error) {
          throw lineError(std::string("the file holds cases of ") + error.what());
        }
      } else if (!line.empty()) {
        throw lineError("the head of a case file has only '# rounding NAME' and '# function NAME' lines, not " +
                        QuotedField(line));
      }
      ++head_.lines;
      if (stop == std::string::npos) {
        at = text.size();
        break;
      }
      at = stop + 1;
      if (at >= std::size_t{1} << 16) {
        text.erase(0, at);
        consumed += at;
        at = 0;
      }
    }
    start_ = consumed + at;
    if (!positional_) pending_ = text.substr(at);

    if (!positional_ && severalPasses) {
      // A copy to read again: unnamed at once, so that it goes when the last descriptor closes
      // (in this process and in the child processes that read it). The copy stops after a line
      // longer than any case line, where the passes will stop anyway.
      const char* folder = std::getenv("TMPDIR");
      std::string copy = std::string(folder && *folder ? folder : "/tmp") + "/roundbench-cases-XXXXXX";
      const int out = ::mkstemp(copy.data());
      if (out < 0)
        throw TCaseFileError("cannot copy " + name_ + " to a temporary file in " + copy + ": " + SystemError());
      ::unlink(copy.c_str());
      std::size_t sinceLineEnd = 0;
      std::string block = std::move(pending_);
      for (bool more = true; more;) {
        for (const char c : block) sinceLineEnd = c == '\n' ? 0 : sinceLineEnd + 1;
        for (std::size_t written = 0; written < block.size();) {
          const ssize_t n = ::write(out, block.data() + written, block.size() - written);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) {
            ::close(out);
            throw TCaseFileError("cannot copy " + name_ + " to a temporary file: " + SystemError());
          }
          written += static_cast<std::size_t>(n);
        }
        block.resize(1 << 20);
        const std::size_t n =
            sinceLineEnd > MaxCaseLineBytes ? 0 : ReadSome(fd_, false, 0, block.data(), block.size(), name_);
        block.resize(n);
        more = n > 0;
      }
      if (fd_ != STDIN_FILENO) ::close(fd_);
      fd_ = out;
      positional_ = true;
      start_ = 0;
    }
  } catch (...) {
    if (fd_ != STDIN_FILENO) ::close(fd_);
    throw;
  }
}

TCaseFileInput::~TCaseFileInput() {
  if (fd_ != STDIN_FILENO && fd_ >= 0) ::close(fd_);
}

// ---- one pass --------------------------------------------------------------------------------

class TCaseFilePass {
 public:
  TCaseFilePass(TCaseFileInput& input, std::optional<TSweepWidth> width, unsigned threads)
      : input_(input), width_(width), texts_(threads) {
    if (!input.positional_ && input.passed_)
      throw TCaseFileError(input.name_ + " can be read only once (a pipe): its cases are gone");
    input.passed_ = true;
    offset_ = input.start_;
    carry_ = input.positional_ ? std::string() : std::move(input.pending_);
    // Every thread holds a chunk and its cases (40 bytes each, a case in 29 bytes at least): 8 MiB
    // of text in all, from 64 KiB to 1 MiB a thread.
    chunk_ = std::clamp<std::size_t>((std::size_t{8} << 20) / std::max(1u, threads), std::size_t{64} << 10,
                                     std::size_t{1} << 20);
  }

  bool Next(unsigned thread, TCaseBlock& block) {
    std::vector<char>& text = texts_[thread];
    std::size_t size = 0, length = 0;
    std::uint64_t chunk = 0;
    bool longTail = false;
    std::uint32_t* lineCount = nullptr;
    {
      const std::lock_guard lock(readMutex_);
      if (stopped_ || done_) return false;
      // The carry is a line's start, or a stream's bytes read past the head (up to 64 KiB).
      if (text.size() < carry_.size() + chunk_) text.resize(carry_.size() + chunk_);
      std::copy(carry_.begin(), carry_.end(), text.begin());
      size = carry_.size();
      carry_.clear();
      try {
        while (size < text.size() && !end_) {
          const std::size_t n = ReadSome(input_.fd_, input_.positional_, offset_, text.data() + size,
                                         text.size() - size, input_.name_, input_.length_);
          offset_ += n;
          size += n;
          end_ = n == 0;
        }
      } catch (const TWorkbenchError& error) {
        readError_ = error.what();
        stopped_ = true;
        return false;
      }
      if (size == 0) {
        done_ = true;
        return false;
      }
      const void* lastEnd = ::memrchr(text.data(), '\n', size);
      length = lastEnd ? static_cast<std::size_t>(static_cast<const char*>(lastEnd) - text.data()) + 1 : 0;
      if (end_) length = size;  // the last line may have no line end
      if (size - length > MaxCaseLineBytes) {
        // A line too long to be a case: refused at its start, and nothing more is read.
        longTail = true;
        stopped_ = true;
      } else {
        carry_.assign(text.data() + length, size - length);
      }
      if (end_ && carry_.empty()) done_ = true;
      chunk = chunks_.size();
      chunks_.push_back(0);
      lineCount = &chunks_.back();
    }

    block.operands.clear();
    block.expected.clear();
    block.numbers.clear();
    // Room for every case the chunk can hold, so that no vector doubles beyond it.
    const std::size_t most = length / 29 + 1;
    block.operands.reserve(most);
    block.expected.reserve(most);
    block.numbers.reserve(most);
    TCaseCounts counts{};
    std::uint64_t line = 0;
    for (std::size_t at = 0; at < length; ++line) {
      const char* start = text.data() + at;
      const void* found = std::memchr(start, '\n', length - at);
      const std::size_t lineEnd =
          found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : length;
      const std::string_view view(start, lineEnd - at);
      at = lineEnd + 1;
      if (view.size() > MaxCaseLineBytes) {
        Fail(NumberOf(chunk, line), LongLine);
        break;
      }
      TParsedCase c;
      if (view.size() >= 28 && ParseCanonicalLine(view, c)) {
      } else if (IsBlank(view)) {
        continue;
      } else if (std::string what = ParseCaseLine(view, c); !what.empty()) {
        Fail(NumberOf(chunk, line), what);
        break;
      }
      if (input_.head_.width && c.width != *input_.head_.width) {
        Fail(NumberOf(chunk, line), "a " + std::string(RoundWidthName(c.width)) + " case in a file of " +
                                        std::string(TestFloatFunctionName(*input_.head_.width)) + " cases");
        break;
      }
      ++counts[static_cast<std::size_t>(c.width)];
      if (c.width != width_) continue;
      block.operands.push_back(c.operand);
      block.expected.push_back(c.outcome);
      block.numbers.push_back(NumberOf(chunk, line));
    }
    const auto lines = static_cast<std::uint32_t>(std::count(text.data(), text.data() + length, '\n'));
    if (longTail) Fail(NumberOf(chunk, lines), LongLine);
    *lineCount = lines;
    for (std::size_t w = 0; w < counts.size(); ++w) counts_[w] += counts[w];
    return true;
  }

  // After the threads have ended: the first malformed line's error, or the counts.
  TCaseCounts Finish() {
    if (failure_)
      throw TCaseFileError(input_.name_ + ":" + std::to_string(LineOf(failure_->first)) + ": " + failure_->second);
    if (!readError_.empty()) throw TCaseFileError(readError_);
    TCaseCounts counts;
    for (std::size_t w = 0; w < counts.size(); ++w) counts[w] = counts_[w];
    return counts;
  }

  std::uint64_t LineOf(std::uint64_t number) const {
    std::uint64_t line = input_.head_.lines + 1 + (number & ((std::uint64_t{1} << LineBits) - 1));
    const std::uint64_t chunk = number >> LineBits;
    for (std::uint64_t c = 0; c < chunk && c < chunks_.size(); ++c) line += chunks_[c];
    return line;
  }

 private:
  void Fail(std::uint64_t number, const std::string& what) {
    const std::lock_guard lock(failMutex_);
    if (!failure_ || number < failure_->first) failure_ = {number, what};
    stopped_ = true;
  }

  TCaseFileInput& input_;
  std::optional<TSweepWidth> width_;
  std::vector<std::vector<char>> texts_;  // one chunk's room per thread
  std::size_t chunk_ = 0;

  std::mutex readMutex_;  // guards what follows up to the counts
  std::uint64_t offset_ = 0;
  std::string carry_;  // the start of a line the last chunk read did not end
  bool end_ = false, done_ = false;
  std::atomic<bool> stopped_{false};
  std::deque<std::uint32_t> chunks_;  // each chunk's lines; a deque keeps the places handed out
  std::string readError_;

  std::array<std::atomic<std::uint64_t>, 3> counts_{};
  std::mutex failMutex_;
  std::optional<std::pair<std::uint64_t, std::string>> failure_;
};

TCaseFileCheck CheckCaseFile(const TCaseRoutine& routine, TCaseFileInput& input, const TCaseCheckOptions& options) {
  TCaseCheckOptions resolved = options;
  resolved.threads = CaseThreads(options.threads);
  TCaseFilePass pass(input, static_cast<TSweepWidth>(routine.index()), resolved.threads);
  TCaseFileCheck check;
  check.result = CheckCaseBlocks(
      routine, [&](unsigned thread, TCaseBlock& block) { return pass.Next(thread, block); }, resolved);
  check.counts = pass.Finish();
  TCaseCheckResult& r = check.result;
  if (r.first) r.first->index = pass.LineOf(r.first->index);
  for (TCaseDisagreement& d : r.listed) d.index = pass.LineOf(d.index);
  if (r.firstUnit) r.firstUnit->index = pass.LineOf(r.firstUnit->index);
  if (r.unitChange) r.unitChange->index = pass.LineOf(r.unitChange->index);
  return check;
}

TCaseCounts SurveyCaseFile(TCaseFileInput& input, unsigned threads) {
  threads = CaseThreads(threads);
  TCaseFilePass pass(input, std::nullopt, threads);
  std::vector<std::thread> readers;
  for (unsigned t = 0; t < threads; ++t)
    readers.emplace_back([&pass, t] {
      TCaseBlock block;
      while (pass.Next(t, block)) {
      }
    });
  for (auto& reader : readers) reader.join();
  return pass.Finish();
}
