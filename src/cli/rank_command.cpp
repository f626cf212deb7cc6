// rank: many short trials of each candidate and reference, interleaved in a fresh random order
// every round, then per width each one's cost relative to the width's baseline in the same
// round, with its interval, and the ranking on those paired ratios.
#include <CLI/CLI.hpp>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <limits>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <random>
#include <ranges>
#include <variant>

#include "cli/command.h"
#include "cli/command_options.h"
#include "cli/commands.h"
#include "harness/timing/conversion_timing.h"
#include "cli/json_output.h"
#include "cli/progress.h"
#include "harness/timing/ranking.h"
#include "harness/report/report_page.h"
#include "harness/machine/run_context.h"
#include "harness/timing/ratio_ranking.h"
#include "core/control_word.h"
#include "core/errors.h"
#include "core/text_format.h"
#include "harness/machine/machine_warnings.h"
#include "harness/machine/preemption.h"
#include "harness/cases/case_check.h"
#include "harness/cases/edge_cases.h"
#include "harness/isolation/isolated_run.h"
#include "harness/isolation/loaded_candidate.h"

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

// What the trials give the report: every run's timings, or the fault that stopped them.
struct TRankTrials {
  std::vector<TRankedRun> runs;
  std::map<TSweepWidth, std::int64_t> steps;
  // Per width, the rounds left out because a trial of the width was preempted, and those taken
  // although one was, as there were too few others.
  std::map<TSweepWidth, int> leftOut;
  std::map<TSweepWidth, int> keptPreempted;
  int rounds = 0;
  double elapsed = 0;
  std::optional<std::string> fault;  // "<label>: <message>"
};

// The label of the routine in its trial, where the parent can read it after the child process
// running the trials died: one page shared with it, set before each trial; and whether the
// trial's own watchdog (an alarm of the routine's time limit, set around each trial of a routine
// from outside the program) ended it.
class TTrialLabel {
 public:
  TTrialLabel() : page_(static_cast<TPage*>(mmap(nullptr, sizeof(TPage), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))) {
    if (page_ == MAP_FAILED) throw TWorkbenchError(std::string("cannot map a page for rank: ") + std::strerror(errno));
    page_->timedOut = 0;
  }
  ~TTrialLabel() { munmap(page_, sizeof(TPage)); }
  TTrialLabel(const TTrialLabel&) = delete;
  TTrialLabel& operator=(const TTrialLabel&) = delete;

  void Set(const std::string& label) { std::snprintf(page_->label, sizeof page_->label, "%s", label.c_str()); }
  std::string Get() const { return std::string(page_->label, strnlen(page_->label, sizeof page_->label)); }

  // In the child: from now on an alarm marks the page and ends the process.
  void ArmWatchdog() {
    Current = page_;
    struct sigaction action {};
    action.sa_handler = [](int) {
      Current->timedOut = 1;
      _exit(124);
    };
    sigaction(SIGALRM, &action, nullptr);
  }
  // Bounds the trial that follows; 0 lifts the bound.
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
TRankTrials RunTrials(const TRankRequest& request, TTrialLabel* label) {
  TRankTrials trials;
  if (label) label->ArmWatchdog();
  for (const TBenchTarget& target : request.targets) {
    if (!target.candidate || !target.candidate->isolatedSeconds) continue;
    if (label) label->Set(target.label);
    if (label) label->Bound(*target.candidate->isolatedSeconds);
    const std::optional<std::string> error = ProbeUnit(target);
    if (label) label->Bound(0);
    if (error) {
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

  TProgress progress(true);
  std::mt19937_64 random{std::random_device{}()};
  std::vector<std::size_t> order(runs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto start = TClock::now();
  auto lastShown = start - std::chrono::seconds(1);
  int& rounds = trials.rounds;
  std::optional<std::string>& fault = trials.fault;
  // Per width, the full rounds measured (every run's trials of them) and which had a preempted
  // trial. The ranking takes the rounds that ran unpreempted when there are enough of them
  // (--rounds N: N; otherwise MinimumMedianIntervalSample); on a machine so busy that there are
  // not, after PreemptedRoundsFactor times as many rounds it takes them all and says so.
  constexpr int PreemptedRoundsFactor = 3;
  const int wanted = request.rounds.value_or(int(MinimumMedianIntervalSample));
  std::vector<std::vector<TConversionCost>> measured(runs.size());
  std::map<TSweepWidth, std::vector<bool>> disturbed;
  const auto unpreempted = [&](TSweepWidth width) {
    return static_cast<int>(std::ranges::count(disturbed[width], false));
  };
  for (const auto& [width, count] : steps) disturbed[width] = {};
  while (true) {
    trials.elapsed = std::chrono::duration<double>(TClock::now() - start).count();
    const bool done = std::ranges::all_of(steps, [&](const auto& entry) {
      const int total = static_cast<int>(disturbed[entry.first].size());
      return unpreempted(entry.first) >= wanted || total >= PreemptedRoundsFactor * wanted;
    });
    if (done && (request.rounds || trials.elapsed >= request.seconds)) break;
    if (TClock::now() - lastShown > std::chrono::milliseconds(200)) {
      lastShown = TClock::now();
      int counted = wanted;
      for (const auto& [width, count] : steps) counted = std::min(counted, unpreempted(width));
      progress.Show(request.rounds ? Format("rank: round %d of %d", counted + 1, *request.rounds) +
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
      if (checked && label) label->Bound(*target.candidate->isolatedSeconds);
      TUnitWatch watch = StartUnitWatch();
      const long switches = InvoluntarySwitches();
      costs[index] = MeasureShortTrial(target.width, !target.candidate, steps[target.width],
                                       position[target.width], next[target.width]);
      preempted[target.width] |= InvoluntarySwitches() != switches;
      if (checked && label) label->Bound(0);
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
  // A preempted trial measures the other process as much as the routine: its width's round is
  // left out while enough rounds ran unpreempted.
  for (const auto& [width, flags] : disturbed) {
    const bool enough = unpreempted(width) >= wanted;
    int taken = 0, preemptedTaken = 0;
    for (std::size_t round = 0; round < flags.size(); ++round) {
      if ((enough && flags[round]) || (request.rounds && taken == *request.rounds)) continue;
      for (std::size_t i = 0; i < runs.size(); ++i)
        if (runs[i].width == width) runs[i].timings.Add(measured[i][round]);
      ++taken;
      preemptedTaken += flags[round];
    }
    const int preemptedAll = static_cast<int>(std::ranges::count(flags, true));
    if (enough && preemptedAll > 0) trials.leftOut[width] = preemptedAll;
    if (preemptedTaken > 0) trials.keptPreempted[width] = preemptedTaken;
  }
  if (label) label->Set("");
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
TRankTrials TrialsFromBytes(const TRankRequest& request, std::string_view in) {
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

// With a routine from outside the program, the trials run in a child process; each trial of
// such a routine is bounded by its time limit (--time-limit), not the ranking as a whole: a
// routine that crashes, ends the process or does not return from its trial is reported with the
// label of the trial it was in. The child as a whole is bounded only for a ranking of --seconds,
// by that time plus a limit per target, the longest a last round can take.
std::variant<TRankTrials, std::string> RunTrialsIsolated(const TRankRequest& request, int limitSeconds) {
  TTrialLabel label;
  const int bound = request.rounds ? std::numeric_limits<int>::max() / 4
                                   : static_cast<int>(std::ceil(request.seconds)) +
                                         limitSeconds * static_cast<int>(request.targets.size() + 1);
  const TIsolatedText child = RunIsolatedText([&] { return TrialsBytes(RunTrials(request, &label)); }, bound);
  if (!child.result) {
    TProgress(true).Clear();
    const std::string running = label.Get();
    const std::string failure = label.TimedOut() ? "the routine did not finish within " +
                                                       std::to_string(limitSeconds) + " s"
                                                 : child.failure;
    return (running.empty() ? "rank" : running) + ": " + failure;
  }
  return TrialsFromBytes(request, *child.result);
}

}  // namespace

int RunRank(const TRankRequest& request) {
  // Before any work: a run of minutes must not end in an output that cannot be written.
  CheckReportFiles(request.report);
  if (!PinForTiming(request.cpu)) return ExitUnusable;
  nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
  for (const std::string& warning : MachineWarnings(request.cpu)) {
    ReportWarning(warning);
    warnings.push_back(warning);
  }
  ApplyControlChoice(request.control);

  std::optional<int> limitSeconds;
  for (const TBenchTarget& target : request.targets)
    if (target.candidate && target.candidate->isolatedSeconds)
      limitSeconds = std::max(limitSeconds.value_or(0), *target.candidate->isolatedSeconds);
  TRankTrials trials;
  if (limitSeconds) {
    auto outcome = RunTrialsIsolated(request, *limitSeconds);
    if (const auto* failure = std::get_if<std::string>(&outcome)) {
      ReportError(*failure);
      return ExitUnusable;
    }
    trials = std::move(std::get<TRankTrials>(outcome));
  } else {
    trials = RunTrials(request, nullptr);
  }
  const std::vector<TRankedRun>& runs = trials.runs;
  std::map<TSweepWidth, std::int64_t>& steps = trials.steps;
  const int rounds = trials.rounds;
  const double elapsed = trials.elapsed;
  if (trials.fault) {
    // The trials stop at the first fault: a routine that faults has no cost to rank.
    ReportError(*trials.fault);
    return ExitUnusable;
  }
  for (const TRankedRun& run : runs)
    if (run.timings.Count() < MinimumMedianIntervalSample) {
      ReportError("rank: " + run.label + " has " + std::to_string(run.timings.Count()) +
                  " counted trials; at least " + std::to_string(MinimumMedianIntervalSample) + " are needed");
      return ExitUnusable;
    }

  const std::vector<TWidthRatios> rankings = RankRatios(runs, request.baselines);

  std::vector<std::string> lines;
  std::string stepsText;
  for (const auto& [width, count] : steps)
    stepsText += (stepsText.empty() ? "" : ", ") + std::string(RoundWidthName(width)) + " " + std::to_string(count);
  lines.push_back(Format("rank: %d rounds in %.1f s under %s/%s, trials of about 1 ms (steps: %s)", rounds, elapsed,
                         request.control.precision.c_str(), request.control.rounding.c_str(), stepsText.c_str()));
  std::string leftOutText;
  nlohmann::ordered_json leftOutJson = nlohmann::ordered_json::object();
  for (const auto& [width, count] : trials.leftOut) {
    leftOutText += (leftOutText.empty() ? "" : ", ") + std::string(RoundWidthName(width)) + " " + std::to_string(count);
    leftOutJson[std::string(RoundWidthName(width))] = count;
  }
  if (!leftOutText.empty())
    lines.push_back("rank: rounds left out because a trial was preempted (another process took the CPU): " +
                    leftOutText);
  for (const auto& [width, count] : trials.keptPreempted) {
    const std::string warning = std::string(RoundWidthName(width)) + ": " + std::to_string(count) +
                                " of the rounds ranked had a preempted trial (another process took the CPU), as too "
                                "few ran without; their figures include that process's time";
    ReportWarning(warning);
    warnings.push_back(warning);
  }
  for (const TWidthRatios& ranking : rankings)
    for (std::string& line : RatioLines(ranking, runs)) lines.push_back(std::move(line));

  const nlohmann::ordered_json context = RunContextJson(request.cpu);
  if (request.json) {
    nlohmann::ordered_json results = nlohmann::ordered_json::array(), rankingJson = nlohmann::ordered_json::array();
    for (const TRankedRun& run : runs)
      results.push_back({{"label", run.label},
                         {"width", RoundWidthName(run.width)},
                         {"reference", run.reference},
                         {"trials", run.timings.Count()},
                         {"trialSteps", steps[run.width]},
                         {"conversionTiming", run.timings.Json()}});
    for (const TWidthRatios& ranking : rankings) rankingJson.push_back(RatioJson(ranking, runs));
    PrintJson({{"command", "rank"},
               {"machine", context},
               {"precision", request.control.precision},
               {"rounding", request.control.rounding},
               {"cpu", request.cpu ? nlohmann::ordered_json(*request.cpu) : nullptr},
               {"seconds", elapsed},
               {"rounds", rounds},
               {"roundsLeftOut", leftOutJson},
               {"results", results},
               {"rankings", rankingJson},
               {"warnings", warnings}});
  } else {
    for (const std::string& line : lines) std::cout << line << '\n';
    std::cout << std::flush;
  }
  if (auto failed = WriteReportFiles(request.report, "roundbench-cli rank", PlotGroups(runs, rankings), context, lines)) {
    ReportError(*failed);
    return ExitUnusable;
  }
  return ExitPassed;
}

namespace {

// Without LABELs: the default candidates grouped by width, each width's reference first.
std::vector<TBenchTarget> DefaultRankTargets(const std::vector<TCliCandidate>& defaults) {
  const std::vector<TBenchTarget> all = TargetsOf(defaults);
  std::vector<TBenchTarget> targets;
  for (TSweepWidth width : {TSweepWidth::Extended, TSweepWidth::Double, TSweepWidth::Single}) {
    const bool used = std::ranges::any_of(defaults, [&](const TCliCandidate& c) { return c.Width() == width; });
    if (!used) continue;
    for (const TBenchTarget& target : all)
      if (target.width == width) targets.push_back(target);
  }
  return targets;
}

class TRankCommand : public TCommand {
 public:
  explicit TRankCommand(CLI::App& parent)
      : command_(*parent.add_subcommand(
            "rank",
            "Rank candidates by many short trials, interleaved in a random order every round.\n"
            "Default LABELs: the seven candidates and the reference of each width.")) {
    AddControlOptions(command_, control_);
    auto* seconds =
        RequireNumberIn(command_.add_option("--seconds", seconds_, "Rank for S seconds (default 3; at least 6 rounds)"),
                        0, 3600)
            ->type_name("S");
    RequireNumberIn(command_.add_option("--rounds", rounds_, "Rank for N rounds instead"),
                    double(MinimumMedianIntervalSample), 1000000, true)
        ->type_name("N")
        ->excludes(seconds);
    command_.add_option("--cpu", cpu_, "Pin the process to CPU N before the trials")->type_name("N");
    command_
        .add_option("--baseline", baselines_,
                    "Divide the costs of LABEL's width by LABEL's, round by round, instead\n"
                    "of by the width's reference (which runs in every rank); LABEL runs\n"
                    "whether listed or not; one per width")
        ->type_name("LABEL")
        ->allow_extra_args(false);
    AddJsonFlag(command_, json_);
    AddReportOptions(command_, report_);
    command_.add_option("LABEL", labels_, "Candidate labels or RoundExtendedRTL, RoundDoubleRTL, RoundSingleRTL");
  }

  CLI::App& Options() override { return command_; }
  bool RunsCandidates() const override { return true; }

  std::string OutputHelp() const override {
    return R"help(Output of rank:
  A round runs one short trial (about 1 ms) of every LABEL in a fresh random order, so that
  drift of the machine hits all alike; a trial is a stretch of the window's sweep (every
  LABEL of a width on the same stretch, the next round continuing the sweep), its baseline
  loop with no conversion right after it, and the fixed-argument loop with as many steps; the
  trials of a width whose stretch reaches the end of the sweep are shorter and not counted,
  nor a width's round in which a trial was preempted (another process took the CPU), unless
  too few ran unpreempted after three times the rounds asked for (a warning says so). Every
  ranking runs the reference of each width of its LABELs, named or not.
  After --seconds (or --rounds), per width and for each of two costs (a whole step of the
  sweep; a step on the fixed argument 1234.5677):
    one line per LABEL, cheapest first: its cost relative to the width's baseline (the
      reference, or --baseline) measured in the same round, the median of the per-round
      ratios with its 95% interval (exact order statistics), "1.012x the reference (1.008 to
      1.016)"; then the absolute costs: the sweep step in ns and TSC ticks and the cost per
      conversion less the loop (or "below resolution (... up to X)": no cost is shown below
      zero), or the cost per conversion on the fixed argument
    ranking: A < B ~ C
      '<' the neighbours differ significantly (two-sided Wilcoxon signed-rank test on the
      per-round log ratios of the two, p below 0.05 after Holm's correction over the pairs of
      the ranking), '~' they are indistinguishable; a line per pair gives their ratio per
      round and the p-values
  A ratio measured in the same round is free of the machine's speed; to judge a change, rank
  the two builds together: --load old.so:f:double:old --load new.so:f:double:new
  --baseline old. --json prints one JSON document instead, with every trial's loops, the
  per-round ratios and the machine record; `compare` reads it. --html writes a page with the
  plots (the ratios first) and the machine record; --svg the plot alone.)help";
  }
  std::string ExamplesHelp() const override {
    return R"(Examples of rank:
  roundbench-cli rank
  roundbench-cli rank --seconds 10 --cpu 3 RoundDoubleTern2 RoundDoubleIbis
  roundbench-cli rank --json --html rank.html > rank.json
  roundbench-cli rank --load old.so:f:double:old --load new.so:f:double:new --baseline old)";
  }

  int Run(const TCandidateSet& candidates) override {
    TRankRequest request;
    const std::vector<TBenchTarget> available = TargetsOf(candidates.All());
    request.targets = ResolveLabels(labels_, available, DefaultRankTargets(candidates.defaults));
    request.baselines = AddBaselines(request.targets, baselines_, available);
    request.control = control_;
    request.seconds = seconds_;
    request.rounds = rounds_;
    request.cpu = cpu_;
    request.json = json_;
    request.report = report_;
    return RunRank(request);
  }

 private:
  CLI::App& command_;
  TControlChoice control_ = StartupControlChoice();
  double seconds_ = 3;
  std::optional<int> rounds_;
  std::optional<int> cpu_;
  bool json_ = false;
  TReportFiles report_;
  std::vector<std::string> labels_;
  std::vector<std::string> baselines_;
};

}  // namespace

std::unique_ptr<TCommand> MakeRankCommand(CLI::App& parent) {
  auto command = std::make_unique<TRankCommand>(parent);
  SetCommandFooter(command->Options(), command->OutputHelp(), command->ExamplesHelp(), true);
  return command;
}
