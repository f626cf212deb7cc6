#include "harness/cases/case_writer.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <thread>

#include "core/errors.h"
#include "harness/cases/testfloat_names.h"

namespace {

// Cases a thread formats at a time; twice as many blocks as threads are in flight.
constexpr std::uint64_t BlockCases = 8192;
// The longest line: 20 operand digits, 16 result digits, 2 flag digits, two spaces, the end.
constexpr std::size_t MaxLine = 20 + 1 + 16 + 1 + 2 + 1;

char* Hex(char* at, std::uint64_t value, int digits) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  for (int i = digits - 1; i >= 0; --i) {
    at[i] = Digits[value & 15];
    value >>= 4;
  }
  return at + digits;
}

// Writes the line at `at` and returns its end.
char* FormatLine(char* at, TSweepWidth width, const TCaseOperand& operand, const TStoreOutcome& outcome) {
  switch (width) {
    case TSweepWidth::Extended:
      at = Hex(at, operand.signExponent, 4);
      at = Hex(at, operand.bits, 16);
      break;
    case TSweepWidth::Double: at = Hex(at, operand.bits, 16); break;
    case TSweepWidth::Single: at = Hex(at, operand.bits, 8); break;
  }
  *at++ = ' ';
  at = Hex(at, static_cast<std::uint64_t>(outcome.result), 16);
  *at++ = ' ';
  at = Hex(at, (outcome.invalid ? 0x10u : 0u) | (outcome.inexact ? 0x01u : 0u), 2);
  *at++ = '\n';
  return at;
}

}  // namespace

void WriteCaseHead(std::ostream& out, const std::string& rounding, std::optional<TSweepWidth> width) {
  out << "# rounding " << rounding << '\n';
  if (width) out << "# function " << TestFloatFunctionName(*width) << '\n';
}

std::string CaseLine(TSweepWidth width, const TCaseOperand& operand, const TStoreOutcome& outcome) {
  char line[MaxLine];
  return {line, FormatLine(line, width, operand, outcome)};
}

void WriteCaseLines(std::ostream& out, TSweepWidth width, const TCaseSource& source, unsigned rounding,
                    unsigned threads) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  const std::uint64_t blocks = (source.count + BlockCases - 1) / BlockCases;
  threads = static_cast<unsigned>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(threads, blocks)));
  const std::size_t slots = 2 * std::size_t{threads};
  // Slot b % slots holds block b's text once it is made, until the writer has written it.
  std::vector<std::string> texts(slots);
  std::vector<std::uint64_t> made(slots, ~std::uint64_t{0});
  std::uint64_t written = 0, next = 0;
  bool failed = false;
  std::mutex mutex;
  std::condition_variable changed;

  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t)
    workers.emplace_back([&] {
      std::vector<TCaseOperand> operands(BlockCases);
      std::string text;
      for (;;) {
        std::uint64_t block;
        {
          std::unique_lock lock(mutex);
          block = next++;
          if (block >= blocks) return;
          changed.wait(lock, [&] { return failed || block < written + slots; });
          if (failed) return;
        }
        const std::uint64_t first = block * BlockCases;
        const std::span<TCaseOperand> cases(operands.data(), std::min(BlockCases, source.count - first));
        source.fill(first, cases);
        text.resize(cases.size() * MaxLine);
        char* end = text.data();
        for (const TCaseOperand& operand : cases) end = FormatLine(end, width, operand, ModelStore(width, operand, rounding));
        text.resize(static_cast<std::size_t>(end - text.data()));
        const std::lock_guard lock(mutex);
        std::swap(texts[block % slots], text);
        made[block % slots] = block;
        changed.notify_all();
      }
    });
  for (std::uint64_t block = 0; block < blocks && !failed; ++block) {
    std::string text;
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return made[block % slots] == block; });
      std::swap(text, texts[block % slots]);
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    const std::lock_guard lock(mutex);
    failed = !out;
    written = block + 1;
    changed.notify_all();
  }
  for (auto& worker : workers) worker.join();
  if (failed || !out) throw TWorkbenchError("the cases cannot be written");
}
