#include "harness/exhaustive/exhaustive_single.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "core/control_word.h"
#include "core/errors.h"
#include "core/x87_store_call.h"
#include "harness/machine/job_cpus.h"

namespace {

// Written by ScanSinglePatterns at its first disagreement.
struct TSingleScanStop {
  std::uint64_t pattern;
  std::int64_t reference;
  std::int64_t candidate;
  std::uint16_t referenceStatus;
  std::uint16_t candidateStatus;
  // In: where the scan records each pattern's reference result and status word.
  std::int64_t* referenceResults;
  std::uint16_t* referenceStatuses;
  void (*referenceRoutine)();  // in: called for the reference outcome, as ReferenceRound
};
static_assert(offsetof(TSingleScanStop, reference) == 8 && offsetof(TSingleScanStop, candidate) == 16 &&
              offsetof(TSingleScanStop, referenceStatus) == 24 && offsetof(TSingleScanStop, candidateStatus) == 26 &&
              offsetof(TSingleScanStop, referenceResults) == 32 && offsetof(TSingleScanStop, referenceStatuses) == 40 &&
              offsetof(TSingleScanStop, referenceRoutine) == 48);

extern "C" std::uint64_t ScanSinglePatterns(TRoundSingleFunction candidate, std::uint64_t first, std::uint64_t count,
                                            std::uint64_t stride, std::uint16_t controlWord, TSingleScanStop* stop);
extern "C" std::uint16_t QuickStoreSingleBatch(TRoundSingleFunction routine, const std::uint32_t* patterns,
                                               std::uint64_t count, std::int64_t* results, std::uint64_t* changedAt);
extern "C" bool QuickScanSinglePatterns(TRoundSingleFunction candidate, std::uint64_t first, std::uint64_t count,
                                        std::uint64_t stride, std::uint16_t controlWord, std::int64_t* referenceResults,
                                        void (*reference)());

constexpr std::uint16_t InvalidFlag = 0x0001;
constexpr std::uint16_t InvalidMask = 0x0001;

// Patterns handed to a thread at a time: small enough to balance slow stretches (subnormal loads
// take a microcode assist), large enough that taking one costs nothing.
constexpr std::uint64_t ChunkPatterns = 1 << 16;

// Patterns a quick scan covers: a few microseconds of work, so that the careful rescan of a
// stretch where a quick scan gave up costs little.
constexpr std::uint64_t QuickPatterns = 256;

struct TThreadTally {
  std::uint64_t checked = 0;
  std::uint64_t disagreements = 0;
  std::optional<TSingleDisagreement> first;
  std::uint64_t unitFaults = 0;
  std::optional<TUnitFault> firstUnitFault;
  std::optional<TExhaustiveUnitChange> unitChange;
  // The reference's outcomes of the stretch being checked, as the scans record them.
  std::array<std::int64_t, QuickPatterns> referenceResults;
  std::array<std::uint16_t, QuickPatterns> referenceStatuses;

  // A watched routine's run: the counts when each stretch began at its first pattern. A stop
  // found later by another thread at a lower pattern cuts them back to the patterns before it,
  // as a check in pattern order would have counted (a thread's stretches come in pattern order).
  struct TSnapshot {
    std::uint64_t first, checked, disagreements, unitFaults;
  };
  std::vector<TSnapshot> snapshots;

  void CountUnitFault(std::uint32_t pattern, std::int64_t reference, bool referenceInvalid,
                      const TStoreOutcome& model) {
    ++unitFaults;
    if (!firstUnitFault) firstUnitFault = TUnitFault{pattern, reference, referenceInvalid, model};
  }
};

// The lowest pattern at which a watched routine changed the unit, over all threads.
class TLowestStop {
 public:
  bool Before(std::uint64_t pattern) const { return pattern < stop_.load(std::memory_order_acquire); }
  void Note(std::uint64_t pattern) {
    for (std::uint64_t seen = stop_.load(); pattern < seen && !stop_.compare_exchange_weak(seen, pattern);) {
    }
  }

 private:
  std::atomic<std::uint64_t> stop_{~std::uint64_t{0}};
};

// Checks indices [from, to) with the status word read after every conversion; the reference's
// outcomes land in tally.referenceResults/referenceStatuses from index 0.
void ScanCarefully(TRoundSingleFunction candidate, const TExhaustiveSingleOptions& options, std::uint16_t controlWord,
                   std::uint64_t from, std::uint64_t to, TThreadTally& tally) {
  const std::uint64_t start = from;
  while (from < to) {
    TSingleScanStop stop{};
    stop.referenceResults = tally.referenceResults.data() + (from - start);
    stop.referenceStatuses = tally.referenceStatuses.data() + (from - start);
    stop.referenceRoutine = options.reference;
    const std::uint64_t agreed = ScanSinglePatterns(candidate, options.begin + from * options.stride, to - from,
                                                    options.stride, controlWord, &stop);
    tally.checked += agreed;
    from += agreed;
    if (from == to) break;
    ++tally.checked;
    ++tally.disagreements;
    ++from;
    if (!tally.first)
      tally.first =
          TSingleDisagreement{static_cast<std::uint32_t>(stop.pattern), stop.reference, stop.candidate,
                              (stop.referenceStatus & InvalidFlag) != 0, (stop.candidateStatus & InvalidFlag) != 0};
  }
}

// The reference's outcomes of a stretch, as a scan recorded them, against the model; null
// statusWords for a quick stretch, where none raised the invalid flag.
void CheckStretchModel(std::uint64_t first, std::uint64_t stride, std::uint64_t count, unsigned rounding,
                       const std::uint16_t* statusWords, TThreadTally& tally) {
  for (std::uint64_t at = 0;;) {
    at += FirstSingleModelMismatch(first + at * stride, stride, tally.referenceResults.data() + at,
                                   statusWords != nullptr ? statusWords + at : nullptr, count - at, rounding);
    if (at == count) return;
    const auto pattern = static_cast<std::uint32_t>(first + at * stride);
    tally.CountUnitFault(pattern, tally.referenceResults[at],
                         statusWords != nullptr && (statusWords[at] & InvalidFlag) != 0,
                         ModelStoreSingle(pattern, rounding));
    ++at;
  }
}

// Checks indices [from, to) of the pattern sequence, every disagreement counted, the first kept.
// Each stretch goes through the quick scan first; only where it gives up (a disagreement, an
// invalid conversion) is it scanned again with the status word read at every pattern. The
// reference's outcomes that either scan recorded are then checked against the model.
void CheckIndices(TRoundSingleFunction candidate, const TExhaustiveSingleOptions& options, unsigned rounding,
                  std::uint64_t from, std::uint64_t to, TThreadTally& tally) {
  const std::uint16_t controlWord = ExhaustiveControlWord(rounding);
  for (std::uint64_t stretchEnd; from < to; from = stretchEnd) {
    stretchEnd = std::min(to, from + QuickPatterns);
    const std::uint64_t first = options.begin + from * options.stride;
    const std::uint64_t count = stretchEnd - from;
    if (QuickScanSinglePatterns(candidate, first, count, options.stride, controlWord, tally.referenceResults.data(),
                                options.reference)) {
      tally.checked += count;
      if (options.checkModel) CheckStretchModel(first, options.stride, count, rounding, nullptr, tally);
    } else {
      ScanCarefully(candidate, options, controlWord, from, stretchEnd, tally);
      if (options.checkModel)
        CheckStretchModel(first, options.stride, count, rounding, tally.referenceStatuses.data(), tally);
    }
  }
}

// Room for a watched stretch: its patterns and both routines' outcomes.
struct TWatchedStretch {
  std::array<std::uint32_t, QuickPatterns> patterns;
  std::array<std::int64_t, QuickPatterns> candidateResults;
  std::array<TStoreOutcome, QuickPatterns> reference;
  std::array<TStoreOutcome, QuickPatterns> candidate;
};

constexpr std::uint16_t StatusTop = 0x3800;
constexpr std::uint16_t StatusStackFault = 0x0040;

// A fresh unit under the stretch's control word: what the last call left there is gone.
void ReinitialiseUnit(std::uint16_t controlWord) {
  StartupInitialise();
  LoadControlWord(controlWord);
}

// The candidate's calls of a stretch, each checked (the careful path): the place of the call that
// changed the unit, or count; the outcomes in stretch.candidate.
std::size_t CallWatchedCarefully(TRoundSingleFunction candidate, std::size_t count, std::uint16_t controlWord,
                                 TWatchedStretch& stretch, TUnitWatch& watch) {
  ReinitialiseUnit(controlWord);
  return CallStoreSingleBatchChecked(candidate, stretch.patterns.data(), sizeof(std::uint32_t), count,
                                     stretch.candidate.data(), StoreInvalidFlag, &watch);
}

// CheckIndices for a watched routine. Per stretch: the reference alone on a reinitialised unit,
// then the routine. Both first go through the quick batch, which reads the status word once at
// the end and the control word after every call; a stretch where the reference raised the
// invalid flag, or where the routine raised it, changed the control word or the stack, or left
// an unmasked exception pending, is called again call by call with every flag read and the unit
// checked after every call (x87_store_call.h), from a reinitialised unit, to attribute each flag
// and find the first call that changed the unit. False at such a call, with the change in the
// tally and the thread's unit reinitialised.
bool CheckIndicesWatched(TRoundSingleFunction candidate, const TExhaustiveSingleOptions& options, unsigned rounding,
                         std::uint64_t from, std::uint64_t to, TThreadTally& tally, TWatchedStretch& stretch,
                         TLowestStop& lowest) {
  const std::uint16_t controlWord = ExhaustiveControlWord(rounding);
  for (std::uint64_t stretchEnd; from < to && lowest.Before(options.begin + from * options.stride); from = stretchEnd) {
    stretchEnd = std::min(to, from + QuickPatterns);
    const std::uint64_t first = options.begin + from * options.stride;
    tally.snapshots.push_back({first, tally.checked, tally.disagreements, tally.unitFaults});
    const std::size_t count = stretchEnd - from;
    for (std::size_t i = 0; i < count; ++i)
      stretch.patterns[i] = static_cast<std::uint32_t>(first + i * options.stride);

    ReinitialiseUnit(controlWord);
    std::uint64_t changedAt = 0;
    const bool referenceQuick = (QuickStoreSingleBatch(options.watchedReference, stretch.patterns.data(), count,
                                                       tally.referenceResults.data(), &changedAt) &
                                 InvalidFlag) == 0;
    if (referenceQuick) {
      for (std::size_t i = 0; i < count; ++i) stretch.reference[i] = {tally.referenceResults[i], false, false};
    } else {
      ReinitialiseUnit(controlWord);
      CallStoreSingleBatch(options.watchedReference, stretch.patterns.data(), sizeof(std::uint32_t), count,
                           stretch.reference.data(), StoreInvalidFlag);
    }

    std::size_t made = count;
    bool careful = !referenceQuick;
    TUnitWatch watch;
    if (!careful) {
      const std::uint16_t status =
          QuickStoreSingleBatch(candidate, stretch.patterns.data(), count, stretch.candidateResults.data(), &changedAt);
      // Eight values left by eight calls bring the top round to where it was, without a fault.
      careful = changedAt < count || count <= 8 || (status & (StatusTop | StatusStackFault | InvalidFlag)) != 0 ||
                (status & ~controlWord & ExceptionMaskBits) != 0;
      if (!careful)
        for (std::size_t i = 0; i < count; ++i) stretch.candidate[i] = {stretch.candidateResults[i], false, false};
    }
    if (careful) made = CallWatchedCarefully(candidate, count, controlWord, stretch, watch);
    if (made < count) [[unlikely]] {
      tally.unitChange = TExhaustiveUnitChange{stretch.patterns[made], rounding, watch};
      lowest.Note(stretch.patterns[made]);
      StartupInitialise();
    }

    for (std::size_t i = 0; i < made; ++i) {
      const TStoreOutcome& r = stretch.reference[i];
      const TStoreOutcome& c = stretch.candidate[i];
      if (r.result == c.result && r.invalid == c.invalid) [[likely]]
        continue;
      ++tally.disagreements;
      if (!tally.first)
        tally.first = TSingleDisagreement{stretch.patterns[i], r.result, c.result, r.invalid, c.invalid};
    }
    tally.checked += made;
    // The reference ran alone, before the routine: all of its outcomes are the unit's own.
    if (options.checkModel) {
      if (!referenceQuick)
        for (std::size_t i = 0; i < count; ++i) {
          tally.referenceResults[i] = stretch.reference[i].result;
          tally.referenceStatuses[i] = stretch.reference[i].invalid ? InvalidFlag : 0;
        }
      CheckStretchModel(first, options.stride, count, rounding,
                        referenceQuick ? nullptr : tally.referenceStatuses.data(), tally);
    }
    if (tally.unitChange) return false;
  }
  return true;
}

TExhaustiveModeResult CheckMode(TRoundSingleFunction candidate, const TExhaustiveSingleOptions& options,
                                unsigned rounding, unsigned threads) {
  const std::uint64_t count = ExhaustivePatternsPerMode(options);
  const std::uint64_t chunks = (count + ChunkPatterns - 1) / ChunkPatterns;
  std::atomic<std::uint64_t> nextChunk{0};
  std::vector<TThreadTally> tallies(threads);
  // After a change of the unit by a watched routine only the patterns before it are checked: the
  // chunks handed out before it to their end (up to the stop), none after.
  TLowestStop lowest;

  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      std::unique_ptr<TWatchedStretch> stretch = options.watchUnit ? std::make_unique<TWatchedStretch>() : nullptr;
      for (std::uint64_t chunk; (chunk = nextChunk.fetch_add(1)) < chunks &&
                                lowest.Before(options.begin + chunk * ChunkPatterns * options.stride);) {
        const std::uint64_t from = chunk * ChunkPatterns, to = std::min(count, (chunk + 1) * ChunkPatterns);
        if (!stretch)
          CheckIndices(candidate, options, rounding, from, to, tallies[t]);
        else
          CheckIndicesWatched(candidate, options, rounding, from, to, tallies[t], *stretch, lowest);
      }
    });
  for (auto& worker : workers) worker.join();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

  TExhaustiveModeResult result;
  result.rounding = rounding;
  result.seconds = elapsed.count();
  for (const auto& tally : tallies)
    if (tally.unitChange && (!result.unitChange || tally.unitChange->pattern < result.unitChange->pattern))
      result.unitChange = tally.unitChange;
  for (auto tally : tallies) {
    if (result.unitChange) {
      // Only what comes before the first stop, as a check in pattern order would have counted.
      const std::uint64_t stop = result.unitChange->pattern;
      const auto after = std::find_if(tally.snapshots.begin(), tally.snapshots.end(),
                                      [&](const TThreadTally::TSnapshot& s) { return s.first > stop; });
      if (after != tally.snapshots.end()) {
        tally.checked = after->checked;
        tally.disagreements = after->disagreements;
        tally.unitFaults = after->unitFaults;
      }
      if (tally.first && tally.first->pattern > stop) tally.first.reset();
      if (tally.firstUnitFault && tally.firstUnitFault->pattern > stop) tally.firstUnitFault.reset();
    }
    result.checked += tally.checked;
    result.disagreements += tally.disagreements;
    if (tally.first && (!result.first || tally.first->pattern < result.first->pattern)) result.first = tally.first;
    result.unitFaults += tally.unitFaults;
    if (tally.firstUnitFault &&
        (!result.firstUnitFault || tally.firstUnitFault->pattern < result.firstUnitFault->pattern))
      result.firstUnitFault = tally.firstUnitFault;
  }
  return result;
}

}  // namespace

std::uint16_t ExhaustiveControlWord(unsigned rounding) {
  const auto roundingField = static_cast<std::uint16_t>((rounding << 10) & RoundingControlMask);
  return static_cast<std::uint16_t>((StartupControlWord & ~RoundingControlMask) | roundingField | InvalidMask);
}

bool TExhaustiveSingleResult::Passed() const {
  return std::all_of(modes.begin(), modes.end(), [](const auto& mode) { return mode.disagreements == 0; }) &&
         !UnitChange();
}

std::optional<TExhaustiveUnitChange> TExhaustiveSingleResult::UnitChange() const {
  for (const auto& mode : modes)
    if (mode.unitChange) return mode.unitChange;
  return std::nullopt;
}

bool TExhaustiveSingleResult::UnitFaulty() const {
  return std::any_of(modes.begin(), modes.end(), [](const auto& mode) { return mode.unitFaults != 0; });
}

std::uint64_t TExhaustiveSingleResult::Checked() const {
  std::uint64_t checked = 0;
  for (const auto& mode : modes) checked += mode.checked;
  return checked;
}

std::uint64_t ExhaustivePatternsPerMode(const TExhaustiveSingleOptions& options) {
  return (options.end - options.begin + options.stride - 1) / options.stride;
}

TExhaustiveSingleResult ValidateSingleExhaustive(TRoundSingleFunction candidate,
                                                 const TExhaustiveSingleOptions& options,
                                                 const std::function<void(unsigned rounding)>& beforeMode) {
  if (options.stride == 0) throw TWorkbenchError("The stride must be at least 1");
  if (options.begin >= options.end || options.end > SinglePatternCount)
    throw TWorkbenchError("The pattern range must be a non-empty part of 0 to 2^32");

  TExhaustiveSingleResult result;
  result.threads = options.threads != 0 ? options.threads : JobCpus();
  for (unsigned rounding : {rmNearest, rmDown, rmUp, rmTruncate}) {
    result.modes[rounding].rounding = rounding;
    // After a change of the unit the remaining modes are not run: their counts stay 0.
    if (result.UnitChange()) continue;
    if (beforeMode) beforeMode(rounding);
    result.modes[rounding] = CheckMode(candidate, options, rounding, result.threads);
    result.seconds += result.modes[rounding].seconds;
  }
  return result;
}
