#include "harness/timing/rank_trials.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "core/control_word.h"
#include "core/errors.h"
#include "core/text_format.h"
#include "harness/cases/case_check.h"
#include "harness/cases/edge_cases.h"
#include "harness/isolation/checked_fault.h"
#include "harness/isolation/checked_run.h"

namespace {

using TClock = std::chrono::steady_clock;

// A trial of about this long: short enough that drift of the machine hits every target of a
// round alike, long enough that the clock readings around it are negligible.
constexpr double TrialNanoseconds = 1e6;
constexpr std::int64_t CalibrationSteps = 20000;

// Steps of a trial of about TrialNanoseconds, from the reference's stretch of the width.
std::int64_t TrialSteps(TSweepWidth width) {
  double fastest = 0;
  for (int i = 0; i < 3; ++i) {
    TSweepPosition next;
    const TConversionCost cost = MeasureShortTrial(width, true, CalibrationSteps, TSweepPosition{}, next);
    const double perStep = static_cast<double>(cost.sweep.nanoseconds) / static_cast<double>(cost.sweep.steps);
    fastest = i == 0 ? perStep : std::min(fastest, perStep);
  }
  return std::max<std::int64_t>(1000, static_cast<std::int64_t>(TrialNanoseconds / std::max(fastest, 0.1)));
}


// The label of the routine in its trial, where the parent can read it after the child process
// running the trials died: one page shared with it, set before each trial.
class TTrialLabel {
 public:
  TTrialLabel() : page_(static_cast<char*>(mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))) {
    if (page_ == MAP_FAILED) throw TWorkbenchError(std::string("cannot map a page for rank: ") + std::strerror(errno));
  }
  ~TTrialLabel() { munmap(page_, Size); }
  TTrialLabel(const TTrialLabel&) = delete;
  TTrialLabel& operator=(const TTrialLabel&) = delete;

  void Set(const std::string& label) { std::snprintf(page_, Size, "%s", label.c_str()); }
  std::string Get() const { return std::string(page_, strnlen(page_, Size)); }

 private:
  static constexpr std::size_t Size = 4096;
  char* page_;
};

// Before its trials, a routine from outside the program runs the edge cases once, checked after
// every call as a case run is: a routine that changes the unit at every call would fault at
// every call of a trial, too slowly to finish it. The error, or none.
std::optional<std::string> ProbeUnit(const TBenchTarget& target) {
  const unsigned word = ReadControlWord();
  const TCaseCheckOptions options{(word & PrecisionControlMask) >> 8, (word & RoundingControlMask) >> 10, false, 1, true};
  const TCaseCheckResult probe = CheckCases(target.candidate->routine, ListedCases(EdgeCases(target.width)), options);
  if (!probe.unitChange) return std::nullopt;
  return CheckedError(probe.unitChange->watch, TakeCheckedFault());
}

// Rounds of trials until the time or the number of rounds asked for, or the first fault. A
// routine from outside the program is probed first (ProbeUnit) and checked around each trial
// (unit_watch.h); its label is set in `label` before each of its trials.
TRankTrials RunTrials(const TRankPlan& request, TTrialLabel* label, const TProgressReport& progress) {
  TRankTrials trials;
  for (const TBenchTarget& target : request.targets) {
    if (!target.candidate || !target.candidate->isolatedSeconds) continue;
    if (label) label->Set(target.label);
    if (auto error = ProbeUnit(target)) {
      trials.fault = target.label + ": " + *error;
      return trials;
    }
  }
  std::vector<TRankedRun>& runs = trials.runs;
  std::map<TSweepWidth, std::int64_t>& steps = trials.steps;
  std::map<TSweepWidth, TSweepPosition> position;
  for (const TBenchTarget& target : request.targets) {
    runs.push_back({target.label, target.width, !target.candidate, {}});
    if (!steps.contains(target.width)) steps[target.width] = TrialSteps(target.width);
  }

  std::mt19937_64 random{std::random_device{}()};
  std::vector<std::size_t> order(runs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto start = TClock::now();
  auto lastShown = start - std::chrono::seconds(1);
  int& rounds = trials.rounds;
  std::optional<std::string>& fault = trials.fault;
  while (true) {
    trials.elapsed = std::chrono::duration<double>(TClock::now() - start).count();
    const bool enough = request.rounds ? rounds >= *request.rounds
                                       : trials.elapsed >= request.seconds && rounds >= int(MinimumMedianIntervalSample);
    if (enough) break;
    if (TClock::now() - lastShown > std::chrono::milliseconds(200)) {
      lastShown = TClock::now();
      if (progress)
        progress(request.rounds ? Format("rank: round %d of %d", rounds + 1, *request.rounds) +
                                         TimeLeftText(TClock::now() - start, rounds, *request.rounds)
                                   : Format("rank: round %d, about %.0f s left", rounds + 1,
                                            std::max(0.0, request.seconds - trials.elapsed)));
    }
    // One round: every target once, in a fresh order, all of a width on the same stretch.
    std::ranges::shuffle(order, random);
    std::vector<TConversionCost> costs(runs.size());
    std::map<TSweepWidth, TSweepPosition> next;
    for (std::size_t index : order) {
      const TBenchTarget& target = request.targets[index];
      const bool checked = target.candidate && target.candidate->isolatedSeconds;
      if (label) label->Set(target.label);
      if (target.candidate) InstallCandidate(*target.candidate);
      TUnitWatch watch = StartUnitWatch();
      costs[index] = MeasureShortTrial(target.width, !target.candidate, steps[target.width],
                                       position[target.width], next[target.width]);
      std::optional<std::string> taken;
      if (checked) {
        const bool changed = UnitChangedSince(watch);
        taken = CheckedError(changed ? std::optional(watch) : std::nullopt, TakeCheckedFault());
        if (changed) StartupInitialise();
      } else {
        taken = TakeX87Fault();
      }
      if (taken) {
        fault = target.label + ": " + *taken;
        break;
      }
    }
    if (fault) break;
    // A stretch that reached the end of the sweep is shorter than the others: not counted, and
    // the next round starts the sweep again.
    for (std::size_t i = 0; i < runs.size(); ++i)
      if (costs[i].sweep.steps == steps[runs[i].width]) runs[i].timings.Add(costs[i]);
    position = next;
    ++rounds;
  }
  if (label) label->Set("");
  if (progress) progress("");
  return trials;
}

// The trials as bytes, from the child process that ran them: the process image is the parent's,
// so the plain values travel as they lie in memory.
template <typename T>
void Put(std::string& out, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}
void PutText(std::string& out, const std::string& text) {
  Put(out, text.size());
  out += text;
}

template <typename T>
T Take(std::string_view& in) {
  if (in.size() < sizeof(T)) throw TWorkbenchError("rank: the trials' child process sent too little");
  T value;
  std::memcpy(static_cast<void*>(&value), in.data(), sizeof value);
  in.remove_prefix(sizeof value);
  return value;
}
std::string TakeText(std::string_view& in) {
  const auto size = Take<std::size_t>(in);
  if (in.size() < size) throw TWorkbenchError("rank: the trials' child process sent too little");
  std::string text(in.substr(0, size));
  in.remove_prefix(size);
  return text;
}

std::string TrialsBytes(const TRankTrials& trials) {
  std::string out;
  Put(out, trials.rounds);
  Put(out, trials.elapsed);
  Put(out, trials.fault.has_value());
  PutText(out, trials.fault.value_or(""));
  if (trials.fault) return out;
  Put(out, trials.steps.size());
  for (const auto& [width, count] : trials.steps) {
    Put(out, width);
    Put(out, count);
  }
  for (const TRankedRun& run : trials.runs) {
    Put(out, run.timings.Count());
    for (const TConversionCost& cost : run.timings.Costs()) Put(out, cost);
  }
  return out;
}

// The runs as the request names them, with the timings sent.
TRankTrials TrialsFromBytes(const TRankPlan& request, std::string_view in) {
  TRankTrials trials;
  trials.rounds = Take<int>(in);
  trials.elapsed = Take<double>(in);
  const bool fault = Take<bool>(in);
  const std::string faultText = TakeText(in);
  // The trials stopped there: nothing to rank.
  if (fault) {
    trials.fault = faultText;
    return trials;
  }
  for (auto widths = Take<std::size_t>(in); widths > 0; --widths) {
    const auto width = Take<TSweepWidth>(in);
    trials.steps[width] = Take<std::int64_t>(in);
  }
  for (const TBenchTarget& target : request.targets) {
    TRankedRun run{target.label, target.width, !target.candidate, {}};
    for (auto count = Take<std::size_t>(in); count > 0; --count) run.timings.Add(Take<TConversionCost>(in));
    trials.runs.push_back(std::move(run));
  }
  return trials;
}

}  // namespace

std::variant<TRankTrials, std::string> RunRankTrials(const TRankPlan& plan, const TProgressReport& progress) {
  // With a routine from outside the program, the trials run in a child process, stopped after
  // the ranking's own time (the plan's seconds) and the routines' time limit.
  std::optional<int> limitSeconds = IsolatedSecondsOf(plan.targets);
  if (limitSeconds) *limitSeconds += plan.rounds ? 0 : static_cast<int>(std::ceil(plan.seconds));
  TTrialLabel label;
  const TIsolatedText child =
      RunCheckedText(limitSeconds, [&](TCallCheck) { return TrialsBytes(RunTrials(plan, &label, progress)); });
  if (!child.result) {
    const std::string running = label.Get();
    return (running.empty() ? "rank" : running) + ": " + child.failure;
  }
  return TrialsFromBytes(plan, *child.result);
}
