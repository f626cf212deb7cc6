// A case run: one routine checked on a set of cases under one control word, over all cores. Each
// case's operand goes by its bits to the routine and to the reference (CallStore*, flags read
// right after each call), and the reference's outcome is checked against the exact store model,
// so that a unit which does not round as the architecture defines is caught, not trusted.
//
// Every exception is masked for the run, so an invalid operation is a flag to compare, not a
// fault. The work is split over threads, each loading its own control word: the x87 state is per
// thread, and neither the slots nor DefaultControlWord are touched, so the routine is passed
// directly. The run is a plain function returning a plain result, so that it can be run
// elsewhere (another process) and its result carried back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <tuple>
#include <variant>
#include <vector>

#include "core/round_unit.h"
#include "core/unit_watch.h"
#include "core/x87_store_model.h"
#include "harness/cases/case_operand.h"

// Cases a thread takes at a time: enough that taking one costs nothing, few enough to balance.
inline constexpr std::uint64_t CaseBlockCases = 4096;

using TCaseRoutine = std::variant<TRoundExtendedFunction, TRoundDoubleFunction, TRoundSingleFunction>;

// Cases 0 to count-1, produced in blocks: fill(first, out) writes cases first, first+1, ... into
// out. Called from several threads at once. `expected`, when not empty, holds each case's outcome
// taken elsewhere (a case file): the routine is then checked against it instead of against the
// live reference, and the model is not consulted.
struct TCaseSource {
  std::uint64_t count = 0;
  // The number of case 0 in the whole run, where the source is a part of it (a shard).
  std::uint64_t firstNumber = 0;
  std::function<void(std::uint64_t first, std::span<TCaseOperand> out)> fill;
  std::vector<TStoreOutcome> expected;
};

// The cases of a list, in order.
TCaseSource ListedCases(std::vector<TCaseOperand> cases);
// Random cases first, first+1, ... first+count-1 of `seed` (random_cases.h).
TCaseSource RandomCases(TSweepWidth width, std::uint64_t seed, std::uint64_t first, std::uint64_t count);

// As TestFloat's verifier stops after 20 errors.
inline constexpr std::uint64_t DefaultListedDisagreements = 20;

struct TCaseCheckOptions {
  unsigned precision;           // pcSingle, pcDouble or pcExtended
  unsigned rounding;            // rmNearest, rmDown, rmUp or rmTruncate
  bool compareInexact = false;  // the precision flag too, not only the result and the invalid flag
  unsigned threads = 0;         // 0: CaseThreads(0), every CPU of the job
  // A routine from outside the program: the unit checked after every call of it (x87_store_call.h).
  bool checkUnit = false;
  // The disagreements kept in the result's list, the lowest-numbered; 0 for all of them.
  std::uint64_t listed = DefaultListedDisagreements;
};

// The threads a case run takes for `threads` asked: 0 means one per CPU the job was given
// (machine/job_cpus.h).
unsigned CaseThreads(unsigned threads);

struct TCaseDisagreement {
  std::uint64_t index;  // the case's number in the run: firstNumber + its place in the source
  TCaseOperand operand;
  TStoreOutcome expected;  // the reference's (or the case file's), or for the unit the model's
  TStoreOutcome actual;    // the routine's, or for the unit the reference's
};

// The call of the routine that changed the x87 unit (unit_watch.h): the run stopped there.
struct TCaseUnitChange {
  std::uint64_t index;  // the case's number, as TCaseDisagreement's
  TCaseOperand operand;
  TUnitWatch watch;
};

// Sent back from a child process by its fields (isolation/child_result.h).
struct TCaseCheckResult {
  std::uint64_t checked = 0;
  std::uint64_t disagreements = 0;         // the routine against the reference
  std::optional<TCaseDisagreement> first;  // the lowest-numbered of them
  // The lowest-numbered `listed` of them (TCaseCheckOptions), in case order, the first included.
  std::vector<TCaseDisagreement> listed;
  std::uint64_t unitDisagreements = 0;  // the reference against the model
  std::optional<TCaseDisagreement> firstUnit;
  // With checkUnit, set when a call of the routine changed the unit: the run stopped, on every
  // thread, with the cases before it checked. Each thread's unit is reinitialised after it.
  std::optional<TCaseUnitChange> unitChange;
  double seconds = 0;
  unsigned threads = 0;

  bool Passed() const { return disagreements == 0 && !unitChange; }
  bool UnitAgreed() const { return unitDisagreements == 0; }
  auto Fields() {
    return std::tie(checked, disagreements, first, listed, unitDisagreements, firstUnit, unitChange, seconds, threads);
  }
};

// Keeps the `most` lowest-numbered disagreements of `list` (all of them for 0), in case order.
void KeepLowest(std::vector<TCaseDisagreement>& list, std::uint64_t most);

// True when the outcomes agree on the result and the invalid flag, and on the precision flag
// when `compareInexact`.
bool SameOutcome(const TStoreOutcome& a, const TStoreOutcome& b, bool compareInexact);

// Checks `routine` on every case of `source`, with `checkUnit` the unit after every call of it. Throws TWorkbenchError
// for a source whose `expected` does not hold one outcome per case.
//
// `sink`, for a live run that is not stopped (no checkUnit), is given every case with the store
// model's outcome, in blocks of consecutive cases (`first`: the first's place in the source), in
// no order and from the run's threads: what a case file written as the run goes needs.
using TCaseModelSink =
    std::function<void(std::uint64_t first, std::span<const TCaseOperand> cases, std::span<const TStoreOutcome> model)>;
TCaseCheckResult CheckCases(const TCaseRoutine& routine, const TCaseSource& source, const TCaseCheckOptions& options,
                            const TCaseModelSink* sink = nullptr);

// A block of cases handed to the checking threads by a source read as it goes (a case file):
// each case with its number in the run, and with the outcome to check it against, or none for
// the live reference. The numbers need not be consecutive; the lowest is the first.
struct TCaseBlock {
  std::vector<TCaseOperand> operands;
  std::vector<TStoreOutcome> expected;  // empty, or one per operand
  std::vector<std::uint64_t> numbers;   // one per operand
};

// Fills `block` with the next cases for the checking thread `thread` (from 0 to options.threads
// - 1); false when there are none left. Called from all of the run's threads at once.
using TCaseFeed = std::function<bool(unsigned thread, TCaseBlock& block)>;

// Checks `routine` on every case `next` hands out, over options.threads threads (0: all cores),
// as CheckCases does. `options.threads` is resolved in the result.
TCaseCheckResult CheckCaseBlocks(const TCaseRoutine& routine, const TCaseFeed& next, const TCaseCheckOptions& options);
