#include "harness/timing/rank_trials.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <ranges>

#include "core/control_word.h"
#include "core/errors.h"
#include "core/text_format.h"
#include "core/control_settings.h"
#include "core/text_conversion.h"
#include "harness/cases/case_check.h"
#include "harness/cases/case_text.h"
#include "harness/cases/edge_cases.h"
#include "harness/isolation/checked_fault.h"
#include "harness/isolation/checked_run.h"
#include "harness/machine/preemption.h"
#include "harness/timing/round_choice.h"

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


// The copies of the loops a target's trials run on (loop_timing.h): the i-th of the n targets of
// a width has the copies i, i + n, i + 2n, ... below LoopCopies to itself, one of them drawn at
// random for each of its trials, so that no candidate's call site calls another routine and the
// rounds sample the placement of its code. With more targets of a width than copies, targets
// share copies (i modulo LoopCopies).
struct TCopyChoice {
  int first;
  int stride;
  int count;
  int Draw(std::mt19937_64& random) const {
    return first + stride * static_cast<int>(std::uniform_int_distribution<int>(0, count - 1)(random));
  }
};

std::vector<TCopyChoice> CopyChoices(const std::vector<TBenchTarget>& targets) {
  std::map<TSweepWidth, int> ofWidth, seen;
  for (const TBenchTarget& target : targets) ++ofWidth[target.width];
  std::vector<TCopyChoice> choices;
  for (const TBenchTarget& target : targets) {
    const int n = ofWidth[target.width], i = seen[target.width]++;
    if (n > LoopCopies)
      choices.push_back({i % LoopCopies, LoopCopies, 1});
    else
      choices.push_back({i, n, (LoopCopies - 1 - i) / n + 1});
  }
  return choices;
}

// The label of the routine in its trial, where the parent can read it after the child process
// running the trials died: one page shared with it, set before each trial; and whether the
// trial's own watchdog (an alarm of the routine's time limit, set around each trial of a routine
// from outside the program) ended it.
class TTrialLabel {
 public:
  TTrialLabel()
      : page_(static_cast<TPage*>(
            mmap(nullptr, sizeof(TPage), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))) {
    if (page_ == MAP_FAILED) throw TWorkbenchError(std::string("cannot map a page for rank: ") + std::strerror(errno));
    page_->timedOut = 0;
  }
  ~TTrialLabel() { munmap(page_, sizeof(TPage)); }
  TTrialLabel(const TTrialLabel&) = delete;
  TTrialLabel& operator=(const TTrialLabel&) = delete;

  void Set(const std::string& label) { std::snprintf(page_->label, sizeof page_->label, "%s", label.c_str()); }
  std::string Get() const { return std::string(page_->label, strnlen(page_->label, sizeof page_->label)); }

  // In the child process: from now on an alarm marks the page and ends the process.
  void ArmWatchdog() {
    Current = page_;
    struct sigaction action {};
    action.sa_handler = [](int) {
      Current->timedOut = 1;
      _exit(124);
    };
    sigaction(SIGALRM, &action, nullptr);
  }
  // Bounds what follows to `seconds`; 0 lifts the bound.
  void Bound(int seconds) { alarm(static_cast<unsigned>(seconds)); }
  bool TimedOut() const { return page_->timedOut != 0; }

 private:
  struct TPage {
    char label[4000];
    volatile sig_atomic_t timedOut;
  };
  static inline TPage* Current = nullptr;
  TPage* page_;
};

// What the probe of a routine found: a change of the unit, or a wrong result.
struct TProbe {
  std::optional<std::string> error;
  bool wrongResult = false;
};

// Before its trials, a routine from outside the program runs the edge cases of its width once
// under the rank's precision and rounding, checked after every call as a case run is: a routine
// that changes the unit at every call would fault at every call of a trial, too slowly to finish
// it. With `validate`, its results are compared with the reference's as a case run compares
// them (the result and the invalid flag): a routine that rounds wrongly has no place in a
// ranking of roundings.
TProbe ProbeRoutine(const TBenchTarget& target, bool validate) {
  const unsigned word = ReadControlWord();
  const unsigned precision = (word & PrecisionControlMask) >> 8, rounding = (word & RoundingControlMask) >> 10;
  const TCaseCheckOptions options{precision, rounding, false, 1, true};
  const TCaseCheckResult probe = CheckCases(target.candidate->routine, ListedCases(EdgeCases(target.width)), options);
  if (probe.unitChange) return {CheckedError(probe.unitChange->watch, TakeCheckedFault())};
  if (!validate || !probe.first) return {};
  const TCaseDisagreement& d = *probe.first;
  const auto outcome = [](const TStoreOutcome& o) {
    return Int64ToText(o.result) + " (" + OutcomeFlagsText(o, false) + ")";
  };
  return {"not ranked: it disagrees with the reference on " + std::to_string(probe.disagreements) + " of " +
              std::to_string(probe.checked) + " edge cases under " + PrecisionName(precision) + "/" +
              RoundingName(rounding) + ", the first at case " + std::to_string(d.index) + ", " +
              OperandText(target.width, d.operand) + " (bits " + OperandBitsText(target.width, d.operand) +
              "): reference " + outcome(d.expected) + ", routine " + outcome(d.actual) +
              " (--no-validate ranks it all the same)",
          true};
}

// Rounds of trials until the time or the number of rounds asked for, or the first fault. A
// routine from outside the program is probed first (ProbeUnit) and checked around each trial
// (unit_watch.h); its label is set in `label` before each of its trials.
TRankTrials RunTrials(const TRankPlan& request, TTrialLabel* label, const TProgressReport& progress) {
  TRankTrials trials;
  const bool watched = label && IsolatedSecondsOf(request.targets);
  if (watched) label->ArmWatchdog();
  for (const TBenchTarget& target : request.targets) {
    if (!target.candidate || !target.candidate->isolatedSeconds) continue;
    if (label) label->Set(target.label);
    if (watched) label->Bound(*target.candidate->isolatedSeconds);
    const TProbe probe = ProbeRoutine(target, request.validate);
    if (watched) label->Bound(0);
    if (probe.error) {
      trials.fault = target.label + ": " + *probe.error;
      trials.wrongResult = probe.wrongResult;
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
  const std::vector<TCopyChoice> copies = CopyChoices(request.targets);
  std::vector<std::size_t> order(runs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto start = TClock::now();
  auto lastShown = start - std::chrono::seconds(1);
  int& rounds = trials.rounds;
  std::optional<std::string>& fault = trials.fault;
  // Per width, the full rounds measured (every run's trials of them) and which had a preempted
  // trial; which of them count is round_choice.h's to say.
  const TRoundRule rule = RoundRuleOf(request.rounds);
  std::vector<std::vector<TConversionCost>> measured(runs.size());
  std::map<TSweepWidth, TRoundPreemption> disturbed;
  for (const auto& [width, count] : steps) disturbed[width] = {};
  while (true) {
    trials.elapsed = std::chrono::duration<double>(TClock::now() - start).count();
    if (RoundsEnough(disturbed, rule) && (request.rounds || trials.elapsed >= request.seconds)) break;
    if (TClock::now() - lastShown > std::chrono::milliseconds(200)) {
      lastShown = TClock::now();
      const int counted = RoundsCountedSoFar(disturbed, rule);
      if (progress)
        progress(request.rounds ? Format("rank: round %d of %d", counted + 1, *request.rounds) +
                                      TimeLeftText(TClock::now() - start, counted, *request.rounds)
                                : Format("rank: round %d, about %.0f s left", rounds + 1,
                                         std::max(0.0, request.seconds - trials.elapsed)));
    }
    // One round: every target once, in a fresh order, all of a width on the same stretch.
    std::ranges::shuffle(order, random);
    std::vector<TConversionCost> costs(runs.size());
    std::map<TSweepWidth, TSweepPosition> next;
    std::map<TSweepWidth, bool> preempted;
    for (std::size_t index : order) {
      const TBenchTarget& target = request.targets[index];
      const bool checked = target.candidate && target.candidate->isolatedSeconds;
      if (label) label->Set(target.label);
      if (target.candidate) InstallCandidate(*target.candidate);
      if (checked && watched) label->Bound(*target.candidate->isolatedSeconds);
      TUnitWatch watch = StartUnitWatch();
      const long switches = InvoluntarySwitches();
      costs[index] = MeasureShortTrial(target.width, !target.candidate, steps[target.width],
                                       position[target.width], next[target.width], copies[index].Draw(random));
      preempted[target.width] |= InvoluntarySwitches() != switches;
      if (checked && watched) label->Bound(0);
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
    for (auto& [width, flags] : disturbed) {
      const bool full = std::ranges::all_of(std::views::iota(std::size_t{0}, runs.size()), [&](std::size_t i) {
        return runs[i].width != width || costs[i].sweep.steps == steps[width];
      });
      if (!full) continue;
      for (std::size_t i = 0; i < runs.size(); ++i)
        if (runs[i].width == width) measured[i].push_back(costs[i]);
      flags.push_back(preempted[width]);
    }
    position = next;
    ++rounds;
  }
  for (const auto& [width, flags] : disturbed) {
    const TRoundChoice choice = ChooseRounds(flags, rule);
    for (const std::size_t round : choice.counted)
      for (std::size_t i = 0; i < runs.size(); ++i)
        if (runs[i].width == width) runs[i].timings.Add(measured[i][round]);
    if (choice.leftOut > 0) trials.leftOut[width] = choice.leftOut;
    if (choice.keptPreempted > 0) trials.keptPreempted[width] = choice.keptPreempted;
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
  Put(out, trials.wrongResult);
  if (trials.fault) return out;
  Put(out, trials.steps.size());
  for (const auto& [width, count] : trials.steps) {
    Put(out, width);
    Put(out, count);
    Put(out, trials.leftOut.contains(width) ? trials.leftOut.at(width) : 0);
    Put(out, trials.keptPreempted.contains(width) ? trials.keptPreempted.at(width) : 0);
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
  trials.wrongResult = Take<bool>(in);
  // The trials stopped there: nothing to rank.
  if (fault) {
    trials.fault = faultText;
    return trials;
  }
  for (auto widths = Take<std::size_t>(in); widths > 0; --widths) {
    const auto width = Take<TSweepWidth>(in);
    trials.steps[width] = Take<std::int64_t>(in);
    if (const int leftOut = Take<int>(in)) trials.leftOut[width] = leftOut;
    if (const int kept = Take<int>(in)) trials.keptPreempted[width] = kept;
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
  // With a routine from outside the program, the trials run in a child process; each trial of
  // such a routine is bounded by its time limit (the alarm of TTrialLabel), not the ranking as a
  // whole. The child as a whole is bounded only for a ranking of the plan's seconds, by that time
  // plus a limit per target, the longest a last round can take.
  std::optional<int> limitSeconds = IsolatedSecondsOf(plan.targets);
  const std::optional<int> trialSeconds = limitSeconds;
  if (limitSeconds)
    *limitSeconds = plan.rounds ? std::numeric_limits<int>::max() / 4
                                : static_cast<int>(std::ceil(plan.seconds)) +
                                      *limitSeconds * static_cast<int>(plan.targets.size() + 1);
  TTrialLabel label;
  // The trials of every loaded routine share the child: what it writes is theirs together.
  std::string loaded;
  for (const TBenchTarget& target : plan.targets)
    if (target.candidate && target.candidate->isolatedSeconds) loaded += (loaded.empty() ? "" : ", ") + target.label;
  const TIsolated<std::string> child = RunChecked<std::string>(
      limitSeconds, loaded, [&](TCallCheck) { return TrialsBytes(RunTrials(plan, &label, progress)); });
  if (!child.result) {
    const std::string running = label.Get();
    const std::string failure = label.TimedOut() && trialSeconds
                                    ? "the routine did not finish within " + std::to_string(*trialSeconds) + " s"
                                    : *child.failure;
    return (running.empty() ? "rank" : running) + ": " + failure;
  }
  return TrialsFromBytes(plan, *child.result);
}
