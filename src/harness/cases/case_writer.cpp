#include "harness/cases/case_writer.h"

#include <algorithm>
#include <atomic>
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
  // Block b is made in slot b % slots once the writer has written block b - slots from it. Each
  // slot has its own flags to wait on, so that a wake-up wakes the one thread it concerns.
  const std::size_t slots = 2 * std::size_t{threads};
  struct TSlot {
    std::string text;
    std::atomic<std::uint64_t> free;  // the block that may be made here next
    std::atomic<std::uint64_t> made{~std::uint64_t{0}};  // the block made here
  };
  std::vector<TSlot> ring(slots);
  for (std::size_t s = 0; s < slots; ++s) ring[s].free = s;
  std::atomic<std::uint64_t> next{0};
  std::atomic<bool> failed{false};

  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t)
    workers.emplace_back([&] {
      std::vector<TCaseOperand> operands(BlockCases);
      for (std::uint64_t block; (block = next.fetch_add(1)) < blocks;) {
        TSlot& slot = ring[block % slots];
        for (std::uint64_t free; (free = slot.free.load()) != block;) {
          if (failed) return;
          slot.free.wait(free);
        }
        const std::uint64_t first = block * BlockCases;
        const std::span<TCaseOperand> cases(operands.data(), std::min(BlockCases, source.count - first));
        source.fill(first, cases);
        slot.text.resize(cases.size() * MaxLine);
        char* end = slot.text.data();
        for (const TCaseOperand& operand : cases) end = FormatLine(end, width, operand, ModelStore(width, operand, rounding));
        slot.text.resize(static_cast<std::size_t>(end - slot.text.data()));
        slot.made = block;
        slot.made.notify_one();
      }
    });
  for (std::uint64_t block = 0; block < blocks; ++block) {
    TSlot& slot = ring[block % slots];
    for (std::uint64_t made; (made = slot.made.load()) != block;) slot.made.wait(made);
    if (!out.write(slot.text.data(), static_cast<std::streamsize>(slot.text.size()))) {
      // The workers waiting for a slot stop; those making a block finish it.
      failed = true;
      for (TSlot& s : ring) {
        s.free = ~std::uint64_t{0} - 1;
        s.free.notify_all();
      }
      break;
    }
    slot.free = block + slots;
    slot.free.notify_one();
  }
  for (auto& worker : workers) worker.join();
  if (failed || !out) throw TWorkbenchError("the cases cannot be written");
}
