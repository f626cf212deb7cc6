#include "harness/timing/rank_trials.h"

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
#include <tuple>

#include <sys/mman.h>
#include <unistd.h>

#include "core/control_settings.h"
#include "core/control_word.h"
#include "core/errors.h"
#include "core/text_conversion.h"
#include "core/text_format.h"
#include "harness/cases/case_check.h"
#include "harness/cases/case_text.h"
#include "harness/cases/edge_cases.h"
#include "harness/isolation/checked_fault.h"
#include "harness/isolation/checked_run.h"
#include "harness/isolation/isolated_run.h"
#include "harness/machine/cpu_affinity.h"
#include "harness/machine/machine_load.h"
#include "harness/machine/preemption.h"
#include "harness/statistics/sample_statistics.h"
#include "harness/timing/round_choice.h"

namespace {

using TClock = std::chrono::steady_clock;

// A trial of about this long: short enough that drift of the machine hits every target of a
// round alike, long enough that the clock readings around it are negligible.
constexpr double TrialNanoseconds = 1e6;
constexpr std::int64_t CalibrationSteps = 20000;
// The shortest share of a ranking's time a worker process gets: shorter, its rounds are too few to
// say anything of the process they ran in.
constexpr double MinimumWorkerSeconds = 0.5;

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
// a width has the copies i, i + n, i + 2n, ... below LoopCopies to itself, so that no candidate's
// call site calls another routine. Each trial's stretch runs on one of them drawn at random, so
// that the rounds sample the placement of its code, and its fixed-argument loop on all of them
// in a random order, the cheapest kept. With more targets of a width than copies, targets share
// copies (i modulo LoopCopies).
struct TCopyChoice {
  int first;
  int stride;
  int count;
  int Draw(std::mt19937_64& random) const {
    return first + stride * static_cast<int>(std::uniform_int_distribution<int>(0, count - 1)(random));
  }
  std::vector<int> Shuffled(std::mt19937_64& random) const {
    std::vector<int> all;
    for (int k = 0; k < count; ++k) all.push_back(first + stride * k);
    std::ranges::shuffle(all, random);
    return all;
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

// One worker process's part of the trials: its time or its counted rounds, where it stands in
// the sweep, and what came before it (for the progress line).
struct TWorkerShare {
  int index = 0;
  double seconds = 0;
  std::optional<int> rounds;
  double elapsedBefore = 0;
  int roundsBefore = 0;
  std::map<TSweepWidth, std::int64_t> steps;
  std::map<TSweepWidth, TSweepPosition> position;
};

// What a worker sends back, in the encoding of child_result.h.
struct TWorkerTrials {
  int rounds = 0;
  std::optional<std::string> fault;
  bool wrongResult = false;
  std::map<TSweepWidth, int> leftOut;
  std::map<TSweepWidth, int> keptPreempted;
  std::map<TSweepWidth, TSweepPosition> position;   // where the next worker goes on
  std::vector<std::vector<TConversionCost>> costs;  // per target, its counted trials
  auto Fields() { return std::tie(rounds, fault, wrongResult, leftOut, keptPreempted, position, costs); }
};

// Rounds of trials until the share's time or number of rounds, or the first fault. The first
// worker probes every routine from outside the program first (ProbeRoutine); such a routine is
// checked around each trial (unit_watch.h); its label is set in `label` before each of its
// trials.
TWorkerTrials RunTrials(const TRankPlan& request, const TWorkerShare& share, TTrialLabel& label,
                        const TProgressReport& progress) {
  TWorkerTrials trials;
  const bool watched = IsolatedSecondsOf(request.targets).has_value();
  if (watched) label.ArmWatchdog();
  for (const TBenchTarget& target : request.targets) {
    if (share.index > 0 || !target.candidate || !target.candidate->isolatedSeconds) continue;
    label.Set(target.label);
    label.Bound(*target.candidate->isolatedSeconds);
    const TProbe probe = ProbeRoutine(target, request.validate);
    label.Bound(0);
    if (probe.error) {
      trials.fault = target.label + ": " + *probe.error;
      trials.wrongResult = probe.wrongResult;
      return trials;
    }
  }
  const std::vector<TBenchTarget>& targets = request.targets;
  std::map<TSweepWidth, TSweepPosition> position = share.position;
  std::map<TSweepWidth, std::int64_t> steps = share.steps;

  std::mt19937_64 random{std::random_device{}()};
  const std::vector<TCopyChoice> copies = CopyChoices(targets);
  std::vector<std::size_t> order(targets.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto start = TClock::now();
  auto lastShown = start - std::chrono::seconds(1);
  int& rounds = trials.rounds;
  std::optional<std::string>& fault = trials.fault;
  // Per width, the full rounds measured (every target's trials of them) and which had a
  // preempted trial; which of them count is round_choice.h's to say.
  const TRoundRule rule = RoundRuleOf(share.rounds);
  std::vector<std::vector<TConversionCost>> measured(targets.size());
  std::map<TSweepWidth, TRoundPreemption> disturbed;
  for (const auto& [width, count] : steps) disturbed[width] = {};
  while (true) {
    const double elapsed = std::chrono::duration<double>(TClock::now() - start).count();
    if (RoundsEnough(disturbed, rule) && (share.rounds || elapsed >= share.seconds)) break;
    if (TClock::now() - lastShown > std::chrono::milliseconds(200)) {
      lastShown = TClock::now();
      const int counted = share.roundsBefore + RoundsCountedSoFar(disturbed, rule);
      if (progress)
        progress(request.rounds ? Format("rank: round %d of %d", counted + 1, *request.rounds) +
                                      TimeLeftText(TClock::now() - start, counted - share.roundsBefore,
                                                   *request.rounds - share.roundsBefore)
                                : Format("rank: round %d, about %.0f s left", share.roundsBefore + rounds + 1,
                                         std::max(0.0, request.seconds - share.elapsedBefore - elapsed)));
    }
    // One round: every target once, in a fresh order, all of a width on the same stretch.
    std::ranges::shuffle(order, random);
    std::vector<TConversionCost> costs(targets.size());
    std::map<TSweepWidth, TSweepPosition> next;
    std::map<TSweepWidth, bool> preempted;
    for (std::size_t index : order) {
      const TBenchTarget& target = targets[index];
      const bool checked = target.candidate && target.candidate->isolatedSeconds;
      label.Set(target.label);
      if (target.candidate) InstallCandidate(*target.candidate);
      if (checked) label.Bound(*target.candidate->isolatedSeconds);
      TUnitWatch watch = StartUnitWatch();
      const long switches = InvoluntarySwitches();
      costs[index] = MeasureShortTrial(target.width, !target.candidate, steps[target.width], position[target.width],
                                       next[target.width], copies[index].Draw(random), copies[index].Shuffled(random));
      preempted[target.width] |= InvoluntarySwitches() != switches;
      if (checked) label.Bound(0);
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
      const bool full = std::ranges::all_of(std::views::iota(std::size_t{0}, targets.size()), [&](std::size_t i) {
        return targets[i].width != width || costs[i].sweep.steps == steps[width];
      });
      if (!full) continue;
      for (std::size_t i = 0; i < targets.size(); ++i)
        if (targets[i].width == width) measured[i].push_back(costs[i]);
      flags.push_back(preempted[width]);
    }
    position = next;
    ++rounds;
  }
  trials.costs.resize(targets.size());
  for (const auto& [width, flags] : disturbed) {
    const TRoundChoice choice = ChooseRounds(flags, rule);
    for (const std::size_t round : choice.counted)
      for (std::size_t i = 0; i < targets.size(); ++i)
        if (targets[i].width == width) trials.costs[i].push_back(measured[i][round]);
    if (choice.leftOut > 0) trials.leftOut[width] = choice.leftOut;
    if (choice.keptPreempted > 0) trials.keptPreempted[width] = choice.keptPreempted;
  }
  trials.position = position;
  label.Set("");
  return trials;
}

}  // namespace

TRankTrials RunRankTrials(const TRankPlan& plan, const TProgressReport& progress) {
  // Every worker is a fresh process: what a process's placement and history do to the loops is
  // sampled by the several of them, the interval of a ratio taking the processes as its unit
  // (ratio_ranking.h). Each trial of a routine from outside the program is bounded by its time
  // limit (the alarm of TTrialLabel); the worker as a whole only for a ranking of the plan's
  // seconds, by its share of them plus a limit per target, the longest a last round can take.
  // Each worker has at least the rounds of an interval of its own, or half a second.
  const int workers =
      std::max(1, std::min(plan.processes, plan.rounds ? *plan.rounds / static_cast<int>(MinimumMedianIntervalSample)
                                                       : static_cast<int>(plan.seconds / MinimumWorkerSeconds)));
  const std::optional<int> trialSeconds = IsolatedSecondsOf(plan.targets);
  const int perTarget = trialSeconds.value_or(DefaultIsolatedSeconds);
  TTrialLabel label;
  // The trials of every loaded routine share a worker: what it writes, or a process it leaves,
  // is theirs together.
  std::string loaded;
  for (const TBenchTarget& target : plan.targets)
    if (target.candidate && target.candidate->isolatedSeconds) loaded += (loaded.empty() ? "" : ", ") + target.label;

  // Each worker on another CPU: a CPU can be in a state of its own for seconds (its sibling on
  // the host busy, docs/timing.md), which a worker samples as it samples its placement.
  std::vector<int> cpus = AllowedCpus();
  std::ranges::shuffle(cpus, std::mt19937_64{std::random_device{}()});
  TRankTrials trials;
  for (int worker = 0; worker < workers && !cpus.empty(); ++worker)
    trials.processCpus.push_back(cpus[static_cast<std::size_t>(worker) % cpus.size()]);
  TWorkerShare share;
  for (const TBenchTarget& target : plan.targets)
    if (!share.steps.contains(target.width)) share.steps[target.width] = TrialSteps(target.width);
  trials.steps = share.steps;
  trials.processes = workers;
  for (const TBenchTarget& target : plan.targets)
    trials.runs.push_back({target.label, target.width, !target.candidate, {}});
  const std::optional<TMachineCpuTime> machineBefore = MachineCpuTime();
  const auto start = TClock::now();
  for (int worker = 0; worker < workers; ++worker) {
    share.index = worker;
    share.elapsedBefore = std::chrono::duration<double>(TClock::now() - start).count();
    share.seconds = std::max(0.0, plan.seconds - share.elapsedBefore) / (workers - worker);
    if (plan.rounds) share.rounds = *plan.rounds / workers + (worker < *plan.rounds % workers ? 1 : 0);
    const int limit = plan.rounds ? std::numeric_limits<int>::max() / 4
                                  : static_cast<int>(std::ceil(share.seconds)) +
                                        perTarget * static_cast<int>(plan.targets.size() + 1);
    const TIsolated<TWorkerTrials> run = RunIsolated<TWorkerTrials>(
        [&] {
          // One of the CPUs the parent may run on; should the system refuse it, the ranking
          // fails with the reason rather than name a CPU its worker did not run on.
          if (cpus.size() > 1) PinToCpu(trials.processCpus[static_cast<std::size_t>(worker)]);
          return RunTrials(plan, share, label, progress);
        },
        limit);
    if (!loaded.empty()) ReportRoutineOutput(loaded, run.outputBytes);
    if (!run.result) {
      const std::string running = label.Get();
      const std::string failure = label.TimedOut() && trialSeconds
                                      ? "the routine did not finish within " + std::to_string(*trialSeconds) + " s"
                                      : *run.failure;
      throw TRoutineFailure((running.empty() ? (loaded.empty() ? "rank" : loaded) : running) + ": " + failure);
    }
    const TWorkerTrials& part = *run.result;
    // A routine that faults has no cost to rank, nor one that rounds wrongly a place among roundings.
    if (part.fault && part.wrongResult) throw TRoutineDisagreement(*part.fault);
    if (part.fault) throw TRoutineFailure(*part.fault);
    trials.rounds += part.rounds;
    for (const auto& [width, count] : part.leftOut) trials.leftOut[width] += count;
    for (const auto& [width, count] : part.keptPreempted) trials.keptPreempted[width] += count;
    for (std::size_t i = 0; i < trials.runs.size(); ++i)
      for (const TConversionCost& cost : part.costs[i]) trials.runs[i].timings.Add(cost);
    for (const auto& [width, count] : share.steps) {
      const auto first = std::ranges::find(plan.targets, width, &TBenchTarget::width) - plan.targets.begin();
      trials.roundProcess[width].insert(trials.roundProcess[width].end(), part.costs[first].size(), worker);
    }
    share.roundsBefore = 0;
    if (plan.rounds)
      for (int k = 0; k <= worker; ++k) share.roundsBefore += *plan.rounds / workers + (k < *plan.rounds % workers);
    share.position = part.position;
  }
  trials.elapsed = std::chrono::duration<double>(TClock::now() - start).count();
  // One worker ran at a time: the run's own share is one CPU.
  if (const std::optional<TMachineCpuTime> machineAfter = MachineCpuTime(); machineBefore && machineAfter)
    trials.otherCpusBusy =
        OtherCpusBusy(*machineBefore, *machineAfter, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
  if (progress) progress("");
  return trials;
}
