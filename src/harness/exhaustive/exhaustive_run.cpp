/*
 * Runs Single candidates over the bit patterns of one shard and merges the records of several
 * shards into one. A run turns the shard into a range of patterns, checks the candidates one after
 * another through RunChecked, and stores a result, an error or both for each. A merge first checks
 * that the parts belong together and that each record fits its shard, then folds the later parts
 * into a copy of the first. The verdicts depend on the whole run, since a unit fault under one
 * candidate affects them all.
 */
#include "harness/exhaustive/exhaustive_run.h"

#include <algorithm>
#include <string_view>

#include "core/control_settings.h"
#include "core/errors.h"
#include "core/verdict_text.h"
#include "harness/isolation/checked_fault.h"
#include "harness/isolation/checked_run.h"
#include "harness/shards/first_finding.h"
#include "harness/shards/merge_parts.h"

namespace {

// ---- merge -----------------------------------------------------------------------------------

void AddMode(TExhaustiveModeResult& into, const TExhaustiveModeResult& other) {
  // Shards cover disjoint patterns, so counts simply add up. The seconds add up too, which makes
  // them total time spent rather than elapsed time when shards ran side by side.
  into.checked += other.checked;
  into.disagreements += other.disagreements;
  into.unitFaults += other.unitFaults;
  into.seconds += other.seconds;
  const auto pattern = [](const auto& finding) { return finding.pattern; };
  KeepFirst(into.first, other.first, pattern);
  KeepFirst(into.firstUnitFault, other.firstUnitFault, pattern);
}

void AddEntry(TExhaustiveEntry& into, const TExhaustiveEntry& other) {
  // The error of the earliest part that has one stays; later parts change nothing.
  if (into.error) return;
  if (other.error || !other.result || !into.result) {
    // Counts that lack one shard would pass for a whole run, so the partial result is dropped as
    // soon as either side has an error or no result.
    into.result.reset();
    into.error = other.error.value_or("no result");
    return;
  }
  TExhaustiveSingleResult& result = *into.result;
  // Modes are paired by position, so both results must list them in the same order.
  for (std::size_t m = 0; m < result.modes.size(); ++m) AddMode(result.modes[m], other.result->modes[m]);
  result.seconds += other.result->seconds;
  result.threads = std::max(result.threads, other.result->threads);
}

}  // namespace

bool TExhaustiveRun::Passed() const {
  return std::ranges::all_of(entries, [](const TExhaustiveEntry& e) { return e.Passed(); });
}
bool TExhaustiveRun::UnitFaulty() const {
  return std::ranges::any_of(entries, [](const TExhaustiveEntry& e) { return e.result && e.result->UnitFaulty(); });
}
std::string_view TExhaustiveRun::Verdict(const TExhaustiveEntry& entry) const {
  return RunVerdictText(entry.Passed(), UnitFaulty());
}
bool TExhaustiveRun::Failed() const {
  // Looks at errors alone: a candidate that merely disagreed makes Passed false but leaves this
  // false.
  return std::ranges::any_of(entries, [](const TExhaustiveEntry& e) { return e.error.has_value(); });
}

TExhaustiveRun RunExhaustive(const TExhaustiveRequest& request, const TProgressReport& progress,
                             const std::function<void(const TExhaustiveEntry&)>& finished) {
  // Every Single pattern is a count the other widths have no sweep for; refused before any work.
  for (const TRoutine& candidate : request.candidates)
    if (!std::holds_alternative<TRoundSingleFunction>(candidate.routine))
      throw TWorkbenchError(candidate.label + ": an exhaustive run takes routines of Single values only");
  TExhaustiveSingleOptions options;
  options.stride = request.stride;
  options.threads = request.threads;
  // The shard's share of the pattern indices, as begin and end patterns on the stride.
  const TShard shard = request.shard.value_or(TShard{});
  // Counted before begin and end are set, so this is the whole run's number of patterns; the same
  // call further down, with them set, gives the shard's own.
  const std::uint64_t indices = ExhaustivePatternsPerMode(options);
  // Must come before the range is worked out: shard 1/20 of 10 indices would be [0, 0), and the
  // end index minus 1 would wrap around.
  RequireItemsInShard(shard, indices, "patterns");
  options.begin = ShardBegin(shard, indices) * request.stride;
  // The end lies one past the shard's last pattern. With stride 3 and 10 indices, shard 2/3 holds
  // indices 3 to 5, so begin is 9, end is 5 * 3 + 1 = 16, and the patterns are 9, 12 and 15.
  options.end = std::min(SinglePatternCount, (ShardEnd(shard, indices) - 1) * request.stride + 1);
  TExhaustiveRun run{
      request.stride, request.shard, ExhaustivePatternsPerMode(options), 0, {}, ReadRunOrigin(request.candidates)};
  std::size_t index = 0;
  for (const TRoutine& candidate : request.candidates) {
    ++index;
    const auto routine = std::get<TRoundSingleFunction>(candidate.routine);
    // The fault travels with the result because it has to be taken where the routine ran, which
    // may be a child process.
    struct TOutcome {
      TExhaustiveSingleResult result;
      TCheckedFault fault;
    };
    // A routine from outside the program is watched: its calls never touch the unit the
    // reference is judged on (exhaustive_single.h).
    const TIsolated<TOutcome> checked = RunChecked<TOutcome>(candidate, [&](TCallCheck check) {
      TExhaustiveSingleOptions own = options;
      own.watchUnit = check == TCallCheck::Checked;
      const TExhaustiveSingleResult result = ValidateSingleExhaustive(routine, own, [&](unsigned rounding) {
        if (progress)
          progress("exhaustive " + std::to_string(index) + "/" + std::to_string(request.candidates.size()) + ": " +
                   candidate.label + " under " + RoundingName(rounding) + " (" + std::to_string(rounding + 1) + "/4)");
      });
      if (progress) progress("");
      return TOutcome{result, TakeCheckedFault()};
    });
    TExhaustiveEntry entry{candidate.label, std::nullopt, std::nullopt, std::nullopt};
    if (!checked.result) {
      entry.error = checked.failure;
    } else {
      entry.result = checked.result->result;
      run.threads = checked.result->result.threads;
      // A result can stand beside an error here: when the watch saw the unit change, the counts
      // reached so far are kept and the entry still does not pass.
      const auto change = entry.result->UnitChange();
      entry.error = CheckedError(change ? std::optional(change->watch) : std::nullopt, checked.result->fault);
    }
    run.entries.push_back(entry);
    // The reference points into the vector and may dangle after the next push_back, so a callback
    // that needs the entry later must copy it.
    if (finished) finished(run.entries.back());
  }
  return run;
}

namespace {

// A part holds what its shard can: its patterns per mode, each mode's patterns checked unless
// the entry stopped with an error, and the patterns it names inside its shard.
void CheckPartOfShard(const TExhaustivePart& part) {
  // The shard is dereferenced without a test, so this may run only after CheckParts has looked at
  // the parts' shards.
  const TExhaustiveRun& run = part.run;
  if (run.stride == 0) throw TWorkbenchError(part.name + ": a stride of 0");
  TExhaustiveSingleOptions all;
  all.stride = run.stride;
  const std::uint64_t indices = ExhaustivePatternsPerMode(all);
  const std::uint64_t begin = ShardBegin(*run.shard, indices), end = ShardEnd(*run.shard, indices);
  const std::string shard = "its shard " + std::to_string(run.shard->index) + "/" + std::to_string(run.shard->of);
  if (run.patternsPerMode != end - begin)
    throw TWorkbenchError(part.name + ": " + std::to_string(run.patternsPerMode) + " patterns per mode, but " + shard +
                          " holds " + std::to_string(end - begin));
  // Both bounds are inclusive patterns, not indices, to compare directly with the patterns a
  // record names.
  const std::uint64_t first = begin * run.stride, last = (end - 1) * run.stride;
  for (const TExhaustiveEntry& entry : run.entries) {
    if (!entry.result) continue;
    for (const TExhaustiveModeResult& mode : entry.result->modes) {
      const auto refuse = [&](const std::string& what) {
        return TWorkbenchError(part.name + ": " + entry.label + " under " + RoundingName(mode.rounding) + " " + what +
                               ", outside " + shard);
      };
      // An entry with an error may have stopped early, so fewer patterns are accepted there but
      // never more; without one the count must match exactly.
      if (entry.error ? mode.checked > run.patternsPerMode : mode.checked != run.patternsPerMode)
        throw refuse("has " + std::to_string(mode.checked) + " patterns checked");
      if (mode.disagreements > mode.checked || mode.unitFaults > mode.checked)
        throw refuse("has more disagreements than patterns checked");
      const auto inside = [&](const char* what, std::uint32_t pattern) {
        if (pattern < first || pattern > last)
          throw refuse("names " + std::string(what) + " " + std::to_string(pattern));
      };
      if (mode.first) inside("a first disagreement at", mode.first->pattern);
      if (mode.firstUnitFault) inside("a first unit fault at", mode.firstUnitFault->pattern);
      if (mode.unitChange) inside("a stop at", mode.unitChange->pattern);
    }
  }
}

}  // namespace

TExhaustiveRun MergeExhaustiveRuns(const std::vector<TExhaustivePart>& parts) {
  // Comes first because the steps below rely on it: they use the front part and every part's
  // shard.
  CheckParts(
      parts, [](const TExhaustivePart& part) { return part.name; },
      [](const TExhaustivePart& part) { return part.run.shard; },
      [](const TExhaustivePart& part) { return part.run.origin; });
  for (const TExhaustivePart& part : parts) CheckPartOfShard(part);
  TExhaustiveRun merged = parts.front().run;
  // The sum stands for all the patterns, which a record without a shard means.
  merged.shard.reset();
  for (std::size_t p = 1; p < parts.size(); ++p) {
    const TExhaustiveRun& run = parts[p].run;
    // The entry counts are compared before the loop indexes both lists with the same i.
    if (run.stride != merged.stride || run.entries.size() != merged.entries.size())
      throw TWorkbenchError(parts[p].name + ": a shard of another run than " + parts[0].name);
    for (std::size_t i = 0; i < run.entries.size(); ++i) {
      if (run.entries[i].label != merged.entries[i].label)
        throw TWorkbenchError(parts[p].name + ": its runs differ from those of " + parts[0].name);
      AddEntry(merged.entries[i], run.entries[i]);
    }
    // Shard sizes may differ by one: 10 indices in three shards add up as 3 + 3 + 4.
    merged.patternsPerMode += run.patternsPerMode;
    merged.threads = std::max(merged.threads, run.threads);
  }
  // Each entry's unit faults named by the machines of the parts they were found on.
  for (std::size_t i = 0; i < merged.entries.size(); ++i) {
    std::string machines;
    // Read from the parts rather than from the merged entry, whose result is gone if any shard had
    // an error and which no longer tells which part saw the fault.
    for (const TExhaustivePart& part : parts) {
      const TExhaustiveEntry& entry = part.run.entries[i];
      if (!entry.result || !entry.result->UnitFaulty()) continue;
      machines += (machines.empty() ? "" : " and ") + MachineOf(part.name, part.run.origin);
    }
    if (!machines.empty()) merged.entries[i].unitMachine = machines;
  }
  return merged;
}
