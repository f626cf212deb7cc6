#include "cli/cli.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <string>

#include "cli/commands.h"
#include "cli/control_settings.h"
#include "cli/exhaustive_command.h"
#include "cli/loaded_routines.h"
#include "core/control_word.h"
#include "core/errors.h"
#include "core/x87_fault.h"

namespace {

class TUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr const char* Footer = R"(Output:
  Every run prints the report line the workbench window appends for it: the label, a tab, then
  "Passed"/"Failed" or the benchmark figure (elapsed hundredths of a second). --matrix puts a
  column "precision/rounding" before the report line. --json prints one JSON document instead.
  While a run goes on, a progress line is shown on stderr when stderr is a terminal.

Exit status:
  0  everything passed
  1  a validation failed
  2  unusable arguments, or a conversion error (the message goes to stderr)

Examples:
  roundbench-cli validate
  roundbench-cli validate --precision single --rounding up --verbose RoundDoubleIbis
  roundbench-cli validate --matrix --json
  roundbench-cli benchmark --repeat 5 RoundExtendedRTL RoundExtendedTern2
  roundbench-cli convert --rounding up 2.1
  roundbench-cli validate --load ./round_example.so:RoundSingleExample:single
  roundbench-cli validate --exhaustive RoundSingleTern2)";

void AddControlOptions(CLI::App& command, TControlChoice& control, CLI::Option** precision = nullptr,
                       CLI::Option** rounding = nullptr) {
  auto* p = command
                .add_option("--precision", control.precision,
                            "x87 precision control (default: extended, the start-up setting)")
                ->check(CLI::IsMember(SettingNames(PrecisionSettings)).description(""))
                ->type_name("single|double|extended");
  auto* r = command
                .add_option("--rounding", control.rounding,
                            "x87 rounding control (default: nearest, the start-up setting)")
                ->check(CLI::IsMember(SettingNames(RoundingSettings)).description(""))
                ->type_name("nearest|down|up|truncate");
  if (precision) *precision = p;
  if (rounding) *rounding = r;
}

CLI::Option* AddLoadOption(CLI::App& command, std::vector<std::string>& loads) {
  return command
      .add_option("--load", loads,
                  "Load a routine of WIDTH (extended, double or single; System V\n"
                  "calling convention) named SYMBOL from the shared object PATH, and\n"
                  "run it as a candidate labelled SYMBOL; repeatable. Without LABELs\n"
                  "only the loaded routines run. A PATH without '/' is a file in the\n"
                  "current directory")
      ->type_name("PATH:SYMBOL:WIDTH")
      ->allow_extra_args(false);
}

std::string JoinLabels(const auto& items) {
  std::string joined;
  for (const auto& item : items) joined.append(joined.empty() ? "" : ", ").append(item.label);
  return joined;
}

// The named entries of `available` in the order given (a label may repeat), or `defaults` when
// none is named.
template <typename T>
std::vector<T> Resolve(const std::vector<std::string>& labels, const std::vector<T>& available,
                       std::vector<T> defaults) {
  if (labels.empty()) return defaults;
  std::vector<T> chosen;
  for (const auto& label : labels) {
    const auto found = std::ranges::find(available, label, &T::label);
    if (found == available.end())
      throw TUsageError("unknown label '" + label + "': choose from " + JoinLabels(available));
    chosen.push_back(*found);
  }
  return chosen;
}

}  // namespace

void ReportError(std::string_view message) {
  std::cout.flush();
  std::cerr << "roundbench-cli: " << message << '\n';
}

int RunRoundbenchCli(int argc, char** argv, const std::vector<TCliCandidate>& extraCandidates) {
  // The process starts as the workbench does: fault handler first, then the start-up word.
  InstallX87FaultHandler();
  StartupInitialise();

  CLI::App app{"roundbench-cli: validate and benchmark the workbench's x87 rounding candidates,\n"
               "and convert a value with them, from a terminal.",
               "roundbench-cli"};
  app.footer(Footer);
  app.set_help_all_flag("--help-all", "Print the help of every command and exit");

  const TControlChoice startup{std::string(DefaultPrecisionName), std::string(DefaultRoundingName)};
  std::vector<std::string> labels;
  std::vector<std::string> loads;
  bool json = false;

  TControlChoice validateControl = startup;
  bool matrix = false, verbose = false;
  auto& validate = *app.add_subcommand(
      "validate",
      "Validate candidates against the reference rounding as the window's validation commands\n"
      "do: the geometric sweep, then the integer sweep of the candidate's width, under one\n"
      "control word. Default LABELs: the seven candidates in list order, as \"Validate All\".");
  CLI::Option *precisionOption = nullptr, *roundingOption = nullptr;
  AddControlOptions(validate, validateControl, &precisionOption, &roundingOption);
  validate.add_flag("--matrix", matrix, "Run under all twelve precision and rounding combinations,\none line each")
      ->excludes(precisionOption)
      ->excludes(roundingOption);
  validate.add_flag("--verbose", verbose,
                    "Add the values tested by each sweep and, on a failure, the first\n"
                    "disagreeing value (decimal and bit pattern, whether it was the\n"
                    "negation) with the reference's and the candidate's results");
  validate.add_flag("--json", json, "Print one JSON document with the same content instead of\nthe lines");
  AddLoadOption(validate, loads);
  bool exhaustive = false;
  std::uint64_t stride = 1;
  auto* exhaustiveOption =
      validate
          .add_flag("--exhaustive", exhaustive,
                    "Check Single candidates on every one of the 2^32 bit patterns\n"
                    "under each of the four rounding modes, over all cores, with the\n"
                    "invalid-operation exception masked (out-of-range values,\n"
                    "infinities and NaNs must give the integer indefinite and raise\n"
                    "the invalid flag, as the reference does). Prints the values\n"
                    "checked, the first disagreement and the throughput of each mode.\n"
                    "Default LABELs: the Single candidates")
          ->excludes("--matrix")
          ->excludes(precisionOption)
          ->excludes(roundingOption)
          ->excludes("--verbose");
  validate.add_option("--stride", stride, "With --exhaustive: check every N-th pattern only, from 0")
      ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{1} << 32))
      ->type_name("N")
      ->needs(exhaustiveOption);
  validate.add_option("LABEL", labels, "Candidate labels, e.g. RoundExtendedTern2");

  TControlChoice benchmarkControl = startup;
  int repeat = 1;
  auto& benchmark = *app.add_subcommand(
      "benchmark",
      "Time the runs of the window's benchmark commands and print the same figures. Default\n"
      "LABELs: what \"Benchmark All\" runs, RoundExtendedRTL, RoundDoubleRTL, RoundSingleRTL,\n"
      "then the seven candidates in list order.");
  AddControlOptions(benchmark, benchmarkControl);
  auto* repeatOption =
      benchmark
          .add_option("--repeat", repeat,
                      "Run each N times; the line then also gives the minimum, median\n"
                      "and maximum nanoseconds per conversion (steady clock); the figure\n"
                      "is the last run's")
          ->check(CLI::Range(1, 1000000))
          ->type_name("N");
  benchmark.add_flag("--json", json, "Print one JSON document with the same content instead of\nthe lines");
  AddLoadOption(benchmark, loads);
  benchmark.add_option("LABEL", labels,
                       "Candidate labels or RoundExtendedRTL, RoundDoubleRTL, RoundSingleRTL");

  TControlChoice convertControl = startup;
  std::string value;
  auto& convert = *app.add_subcommand(
      "convert",
      "The probe: read VALUE as the window reads its X field, convert it with every Extended\n"
      "candidate and with the reference rounding (RoundExtendedRTL), one line each. A VALUE\n"
      "outside the 64-bit integer range is an error \"Invalid floating point operation\".");
  AddControlOptions(convert, convertControl);
  convert.add_option("VALUE", value, "Decimal text, e.g. 2.5, -1e18 or \" 7 \", with the locale's decimal\n"
                                        "separator; put -- before a VALUE that starts with '-' and a letter")
      ->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // Without a command, --help describes every command.
    std::cout << (app.get_subcommands().empty() ? app.help("", CLI::AppFormatMode::All) : app.help());
    return ExitPassed;
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) return app.exit(error);
    ReportError(error.what());
    std::cerr << "Run 'roundbench-cli --help' for more information.\n";
    return ExitUnusable;
  }

  try {
    std::vector<TCliCandidate> available = ListCandidates();
    available.insert(available.end(), extraCandidates.begin(), extraCandidates.end());
    // Loaded routines join the labels and, when no label is named, are what runs.
    const std::vector<TCliCandidate> loaded = LoadCliCandidates(loads, available);
    available.insert(available.end(), loaded.begin(), loaded.end());

    if (validate.parsed() && exhaustive) {
      // Default: the loaded Single routines, or without --load the Single list's candidates.
      std::vector<TCliCandidate> singles;
      for (const auto& candidate : loaded.empty() ? ListCandidates() : loaded)
        if (candidate.Width() == TSweepWidth::Single) singles.push_back(candidate);
      TExhaustiveRequest request;
      request.candidates = Resolve(labels, available, singles);
      for (const auto& candidate : request.candidates)
        if (candidate.Width() != TSweepWidth::Single)
          throw TUsageError("--exhaustive checks Single candidates; " + candidate.label + " is " +
                            std::string(WidthName(candidate.Width())));
      if (request.candidates.empty()) throw TUsageError("--exhaustive: no Single candidate to check");
      request.stride = stride;
      request.json = json;
      return RunExhaustive(request);
    }
    if (validate.parsed()) {
      TValidateRequest request;
      request.candidates = Resolve(labels, available, loaded.empty() ? ListCandidates() : loaded);
      request.controls = matrix ? AllControlChoices() : std::vector<TControlChoice>{validateControl};
      request.matrix = matrix;
      request.verbose = verbose;
      request.json = json;
      return RunValidate(request);
    }
    if (benchmark.parsed()) {
      std::vector<TBenchTarget> targets = AllBenchTargets();
      for (const auto& extra : extraCandidates) targets.push_back({extra.label, extra.Width(), extra});
      std::vector<TBenchTarget> loadedTargets;
      for (const auto& routine : loaded) loadedTargets.push_back({routine.label, routine.Width(), routine});
      targets.insert(targets.end(), loadedTargets.begin(), loadedTargets.end());
      TBenchmarkRequest request;
      request.targets = Resolve(labels, targets, loadedTargets.empty() ? AllBenchTargets() : loadedTargets);
      request.control = benchmarkControl;
      request.repeat = repeat;
      request.timed = repeatOption->count() > 0;
      request.json = json;
      return RunBenchmark(request);
    }
    if (convert.parsed()) return RunConvert({value, convertControl});

    ReportError("a command is required: validate, benchmark or convert");
    std::cerr << "Run 'roundbench-cli --help' for more information.\n";
    return ExitUnusable;
  } catch (const TUsageError& error) {
    ReportError(error.what());
    return ExitUnusable;
  } catch (const TWorkbenchError& error) {
    ReportError(error.what());
    return ExitUnusable;
  }
}
