#include "harness/cases/case_check.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

#include "core/control_word.h"
#include "core/errors.h"
#include "core/x87_store_call.h"
#include "harness/cases/random_cases.h"
#include "harness/machine/job_cpus.h"
#include "harness/shards/first_finding.h"

namespace {

constexpr std::uint64_t BlockCases = CaseBlockCases;

// A thread's counts when it began a piece of cases numbered from `first`.
struct TTallySnapshot {
  std::uint64_t first, checked, disagreements, unitDisagreements;
};

// A thread's share of the result: its counts and first disagreements. With the unit checked, a
// snapshot of the counts at each piece it began: a stop found later by another thread at a lower
// number cuts them back to the cases before it, so that a stopped run counts what a reading in
// order would have (a thread's pieces come in the order of their numbers).
struct TThreadTally {
  TCaseCheckResult result;
  std::vector<TTallySnapshot> snapshots;

  void Begin(std::uint64_t first, bool keep) {
    if (keep) snapshots.push_back({first, result.checked, result.disagreements, result.unitDisagreements});
  }
};

// The lowest case number at which a call changed the unit, for all threads; none: the largest.
class TLowestStop {
 public:
  bool Before(std::uint64_t number) const { return number < stop_.load(std::memory_order_acquire); }
  bool Any() const { return stop_.load(std::memory_order_acquire) != NoStop; }
  void Note(std::uint64_t number) {
    for (std::uint64_t seen = stop_.load(); number < seen && !stop_.compare_exchange_weak(seen, number);) {
    }
  }

 private:
  static constexpr std::uint64_t NoStop = ~std::uint64_t{0};
  std::atomic<std::uint64_t> stop_{NoStop};
};

void Note(std::optional<TCaseDisagreement>& first, std::uint64_t& count, const TCaseDisagreement& d) {
  ++count;
  if (!first || d.index < first->index) first = d;
}

// The routine at its width called by its bits on a block of cases, and the reference's entry
// point of that width; with `watch`, each call checked. Returns the place of the call that
// changed the unit, or the block's size.
template <typename Function>
std::size_t CallBlock(Function f, std::span<const TCaseOperand> ops, TStoreOutcome* out, std::uint16_t watched,
                      TUnitWatch* watch) {
  constexpr std::size_t stride = sizeof(TCaseOperand);
  if constexpr (std::is_same_v<Function, TRoundExtendedFunction>) {
    if (watch) return CallStoreExtendedBatchChecked(f, ops.data(), stride, ops.size(), out, watched, watch);
    CallStoreExtendedBatch(f, ops.data(), stride, ops.size(), out, watched);
  } else if constexpr (std::is_same_v<Function, TRoundDoubleFunction>) {
    if (watch) return CallStoreDoubleBatchChecked(f, ops.data(), stride, ops.size(), out, watched, watch);
    CallStoreDoubleBatch(f, ops.data(), stride, ops.size(), out, watched);
  } else {
    if (watch) return CallStoreSingleBatchChecked(f, ops.data(), stride, ops.size(), out, watched, watch);
    CallStoreSingleBatch(f, ops.data(), stride, ops.size(), out, watched);
  }
  return ops.size();
}

template <typename Function>
constexpr Function ReferenceOf() {
  if constexpr (std::is_same_v<Function, TRoundExtendedFunction>)
    return ReferenceRoundExtended;
  else if constexpr (std::is_same_v<Function, TRoundDoubleFunction>)
    return ReferenceRoundDouble;
  else
    return ReferenceRoundSingle;
}

// The batch calls read each operand's bits at its start, as TExtendedBits lies.
static_assert(offsetof(TCaseOperand, bits) == 0 && offsetof(TCaseOperand, signExponent) == 8);

// Room for a block's outcomes, one set per thread.
struct TBlockOutcomes {
  std::vector<TStoreOutcome> routine = std::vector<TStoreOutcome>(BlockCases);
  std::vector<TStoreOutcome> reference = std::vector<TStoreOutcome>(BlockCases);
  std::vector<TStoreOutcome> model = std::vector<TStoreOutcome>(BlockCases);  // of a live run
};

// Checks the block's cases up to the first call that changed the unit; false at such a call,
// with the thread's unit reinitialised and the change in the tally.
// `expected`: the block's outcomes to check against, or empty for the live reference;
// `number(i)`: the number of its case i in the run.
template <TSweepWidth Width, typename Function, typename Numbering>
bool CheckBlock(Function routine, std::span<const TStoreOutcome> expected, Numbering number,
                const TCaseCheckOptions& options, std::span<const TCaseOperand> block, TBlockOutcomes& outcomes,
                TThreadTally& thread, TLowestStop& lowest) {
  TCaseCheckResult& tally = thread.result;
  thread.Begin(number(0), options.checkUnit);
  const bool live = expected.empty();
  // The precision flag is read only when it is compared: clearing it after every inexact case
  // would cost more than the conversions.
  const std::uint16_t watched = options.compareInexact ? StoreInvalidFlag | StoreInexactFlag : StoreInvalidFlag;
  TUnitWatch watch;
  const std::size_t made =
      CallBlock(routine, block, outcomes.routine.data(), watched, options.checkUnit ? &watch : nullptr);
  if (made < block.size()) [[unlikely]] {
    const std::uint16_t controlWord = watch.controlWord;
    StartupInitialise();
    LoadControlWord(controlWord);
    tally.unitChange = TCaseUnitChange{number(made), block[made], watch};
    lowest.Note(number(made));
    block = block.first(made);
  }
  if (live) CallBlock(ReferenceOf<Function>(), block, outcomes.reference.data(), watched, nullptr);
  for (std::size_t i = 0; i < block.size(); ++i) {
    const TCaseOperand& op = block[i];
    const TStoreOutcome& actual = outcomes.routine[i];
    const TStoreOutcome& wanted = live ? outcomes.reference[i] : expected[i];
    if (live) {
      const TStoreOutcome model = outcomes.model[i] = ModelStore(Width, op, options.rounding);
      if (!SameOutcome(model, wanted, options.compareInexact)) [[unlikely]]
        Note(tally.firstUnit, tally.unitDisagreements, {number(i), op, model, wanted});
    }
    if (!SameOutcome(wanted, actual, options.compareInexact)) [[unlikely]] {
      const TCaseDisagreement d{number(i), op, wanted, actual};
      Note(tally.first, tally.disagreements, d);
      // A thread's cases come in the order of their numbers: its first ones are its lowest.
      if (options.listed == 0 || tally.listed.size() < options.listed) tally.listed.push_back(d);
    }
  }
  tally.checked += block.size();
  return !tally.unitChange;
}

template <TSweepWidth Width, typename Function>
void CheckAll(Function routine, const TCaseSource& source, const TCaseCheckOptions& options,
              std::vector<TThreadTally>& tallies, const TCaseModelSink* sink) {
  const std::uint64_t blocks = (source.count + BlockCases - 1) / BlockCases;
  const std::uint16_t controlWord = MaskedControlWord(options.precision, options.rounding);
  std::atomic<std::uint64_t> nextBlock{0};
  // After a change of the unit only the blocks before it are checked, to their end.
  TLowestStop lowest;
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < tallies.size(); ++t)
    workers.emplace_back([&, t] {
      LoadControlWord(controlWord);
      std::vector<TCaseOperand> buffer(BlockCases);
      TBlockOutcomes outcomes;
      for (std::uint64_t block;
           (block = nextBlock.fetch_add(1)) < blocks && lowest.Before(source.firstNumber + block * BlockCases);) {
        const std::uint64_t first = block * BlockCases;
        const std::span<TCaseOperand> cases(buffer.data(), std::min(BlockCases, source.count - first));
        source.fill(first, cases);
        const std::span<const TStoreOutcome> expected = source.expected.empty()
                                                            ? std::span<const TStoreOutcome>()
                                                            : std::span(source.expected).subspan(first, cases.size());
        const auto number = [&](std::size_t i) { return source.firstNumber + first + i; };
        const bool whole = CheckBlock<Width>(routine, expected, number, options, cases, outcomes, tallies[t], lowest);
        if (sink && expected.empty() && whole) (*sink)(first, cases, std::span(outcomes.model).first(cases.size()));
      }
    });
  for (auto& worker : workers) worker.join();
}

// Blocks as `next` hands them out, each checked in pieces of BlockCases.
template <TSweepWidth Width, typename Function>
void CheckFed(Function routine, const TCaseFeed& next, const TCaseCheckOptions& options,
              std::vector<TThreadTally>& tallies) {
  const std::uint16_t controlWord = MaskedControlWord(options.precision, options.rounding);
  // After a change of the unit only the cases before it are checked: the blocks handed out
  // before it to their end, none handed out later (their numbers are higher).
  TLowestStop lowest;
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < tallies.size(); ++t)
    workers.emplace_back([&, t] {
      LoadControlWord(controlWord);
      TCaseBlock block;
      TBlockOutcomes outcomes;
      while (!lowest.Any() && next(static_cast<unsigned>(t), block)) {
        for (std::size_t at = 0; at < block.operands.size() && lowest.Before(block.numbers[at]); at += BlockCases) {
          const std::size_t size = std::min<std::size_t>(BlockCases, block.operands.size() - at);
          const std::span<const TCaseOperand> cases(block.operands.data() + at, size);
          const std::span<const TStoreOutcome> expected =
              block.expected.empty() ? std::span<const TStoreOutcome>()
                                     : std::span<const TStoreOutcome>(block.expected.data() + at, size);
          const auto number = [&](std::size_t i) { return block.numbers[at + i]; };
          CheckBlock<Width>(routine, expected, number, options, cases, outcomes, tallies[t], lowest);
        }
      }
    });
  for (auto& worker : workers) worker.join();
}

// Runs `check(tallies)` with the routine's width and type, then adds the threads' tallies up.
template <typename Check>
TCaseCheckResult RunCheck(const TCaseRoutine& routine, unsigned threads, std::uint64_t listed, Check check) {
  TCaseCheckResult result;
  result.threads = threads;
  std::vector<TThreadTally> tallies(threads);
  const auto start = std::chrono::steady_clock::now();
  std::visit(
      [&](auto function) {
        using Function = decltype(function);
        if constexpr (std::is_same_v<Function, TRoundExtendedFunction>)
          check.template operator()<TSweepWidth::Extended>(function, tallies);
        else if constexpr (std::is_same_v<Function, TRoundDoubleFunction>)
          check.template operator()<TSweepWidth::Double>(function, tallies);
        else
          check.template operator()<TSweepWidth::Single>(function, tallies);
      },
      routine);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  result.seconds = elapsed.count();
  const auto index = [](const auto& finding) { return finding.index; };
  for (const auto& thread : tallies) KeepFirst(result.unitChange, thread.result.unitChange, index);
  for (const auto& thread : tallies) {
    TCaseCheckResult tally = thread.result;
    if (result.unitChange) {
      // Only what comes before the first stop, as a reading in order would have checked.
      const std::uint64_t stop = result.unitChange->index;
      const auto after =
          std::ranges::find_if(thread.snapshots, [&](const TTallySnapshot& s) { return s.first > stop; });
      if (after != thread.snapshots.end()) {
        tally.checked = after->checked;
        tally.disagreements = after->disagreements;
        tally.unitDisagreements = after->unitDisagreements;
      }
      if (tally.first && tally.first->index > stop) tally.first.reset();
      std::erase_if(tally.listed, [&](const TCaseDisagreement& d) { return d.index > stop; });
      if (tally.firstUnit && tally.firstUnit->index > stop) tally.firstUnit.reset();
    }
    result.checked += tally.checked;
    result.disagreements += tally.disagreements;
    result.unitDisagreements += tally.unitDisagreements;
    KeepFirst(result.first, tally.first, index);
    KeepFirst(result.firstUnit, tally.firstUnit, index);
    result.listed.insert(result.listed.end(), tally.listed.begin(), tally.listed.end());
  }
  KeepLowest(result.listed, listed);
  return result;
}

}  // namespace

unsigned CaseThreads(unsigned threads) { return threads != 0 ? threads : JobCpus(); }

void KeepLowest(std::vector<TCaseDisagreement>& list, std::uint64_t most) {
  std::ranges::sort(list, {}, &TCaseDisagreement::index);
  if (most != 0 && list.size() > most) list.resize(most);
}

bool SameOutcome(const TStoreOutcome& a, const TStoreOutcome& b, bool compareInexact) {
  return a.result == b.result && a.invalid == b.invalid && (!compareInexact || a.inexact == b.inexact);
}

TCaseSource ListedCases(std::vector<TCaseOperand> cases) {
  TCaseSource source;
  source.count = cases.size();
  source.fill = [cases = std::move(cases)](std::uint64_t first, std::span<TCaseOperand> out) {
    std::copy_n(cases.begin() + static_cast<std::ptrdiff_t>(first), out.size(), out.begin());
  };
  return source;
}

TCaseSource RandomCases(TSweepWidth width, std::uint64_t seed, std::uint64_t first, std::uint64_t count) {
  TCaseSource source;
  source.count = count;
  source.firstNumber = first;
  source.fill = [=](std::uint64_t from, std::span<TCaseOperand> out) {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = RandomCase(width, seed, first + from + i);
  };
  return source;
}

TCaseCheckResult CheckCases(const TCaseRoutine& routine, const TCaseSource& source, const TCaseCheckOptions& options,
                            const TCaseModelSink* sink) {
  if (!source.expected.empty() && source.expected.size() != source.count)
    throw TWorkbenchError("A case source needs one expected outcome per case");
  // No more threads than blocks: a short list runs on one.
  const std::uint64_t blocks = (source.count + BlockCases - 1) / BlockCases;
  const auto threads =
      static_cast<unsigned>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(CaseThreads(options.threads), blocks)));
  return RunCheck(routine, threads, options.listed,
                  [&]<TSweepWidth Width>(auto function, std::vector<TThreadTally>& tallies) {
                    CheckAll<Width>(function, source, options, tallies, sink);
                  });
}

TCaseCheckResult CheckCaseBlocks(const TCaseRoutine& routine, const TCaseFeed& next, const TCaseCheckOptions& options) {
  return RunCheck(routine, CaseThreads(options.threads), options.listed,
                  [&]<TSweepWidth Width>(auto function, std::vector<TThreadTally>& tallies) {
                    CheckFed<Width>(function, next, options, tallies);
                  });
}
