#include "cli/case_options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <fstream>
#include <limits>

#include "cli/case_report.h"
#include "cli/progress.h"
#include "harness/cases/case_run.h"

namespace {

// Decimal digits that fit in 64 bits, checked on the text: CLI11's own conversion lets a minus
// sign or a number past 2^64 - 1 through as 0, which would make an empty run that passes.
CLI::Validator DecimalUint64() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
          return "'" + text + "' is not a whole number from 0 to " +
                 std::to_string(std::numeric_limits<std::uint64_t>::max());
        return {};
      },
      "");
}

}  // namespace

const std::string_view CaseOutputHelp = R"(  --cases and --cases-file print, per candidate and control word, the report line and one
  indented line: the set, the cases checked, all agreed or the number that disagreed with the
  first of them (its case number, or its line in a case file; the shortest decimal text and the
  bits of the value; the reference's or the file's and the candidate's results with their
  flags). When the reference, the x87 unit itself, disagrees with the exact model of the store,
  a further line says so with the first such value ("the x87 unit on this machine does not round
  as the architecture defines, at value ...") and the exit status is 3. --json prints one JSON
  document with the same content instead; `merge` joins the documents of the shards of a run.
  A loaded routine's run (--load) goes to a child process of its own per control word and is
  checked after every call; a run it stops (a change of the x87 unit: the indented line names
  the case; a crash, an exit, the time limit: "no result") is an error on stderr, exit status 2.)";

const std::string_view CaseExamples = R"(  roundbench-cli validate --cases edges --matrix
  roundbench-cli validate --cases random --count 100000000 --seed 7 --shard 2/8 --json
  roundbench-cli validate --cases edges --rounding up --write edges-up.txt
  roundbench-cli validate --cases-file edges-up.txt RoundDoubleIbis)";

void AddCaseOptions(CLI::App& validate, TCaseOptions& options, const TCaseOptionLinks& links) {
  auto* cases =
      validate
          .add_option("--cases", options.cases,
                      "Check the candidates case by case instead of by the sweeps, with every\n"
                      "exception masked, on the edge cases of each selected width (zeros,\n"
                      "subnormals, powers of two and ties with their neighbours, 2^63, the\n"
                      "largest value, infinities, NaNs; for Extended also the encodings the x87\n"
                      "does not support) or on random ones; the reference is checked against an\n"
                      "exact model of the x87 store on every case")
          ->check(CLI::IsMember({"edges", "random"}))
          ->type_name("edges|random");
  auto* count = validate.add_option("--count", options.count, "With --cases random: the cases per width (default 1000000)")
                    ->check(DecimalUint64())
                    ->check(CLI::Range(std::uint64_t{1}, std::numeric_limits<std::uint64_t>::max()))
                    ->type_name("N");
  auto* seed = validate.add_option("--seed", options.seed, "With --cases random: the seed that makes the cases (default 1)")
                   ->check(DecimalUint64())
                   ->type_name("S");
  auto* file = validate
                   .add_option("--cases-file", options.casesFile,
                               "Check the candidates against the cases and results of FILE (as --write\n"
                               "writes it) instead of against the live reference, under its rounding")
                   ->type_name("FILE");
  auto* flags = validate
                    .add_option("--flags", options.flags,
                                "With --cases or --cases-file: compare the invalid flag (default) or all,\n"
                                "that is the precision (inexact) flag too")
                    ->check(CLI::IsMember({"invalid", "all"}))
                    ->type_name("invalid|all");
  auto* write = validate
                    .add_option("--write", options.write,
                                "With --cases: also write the cases with the model's results to FILE\n"
                                "(first line '# rounding NAME', then 'operand result flags' in hex)")
                    ->type_name("FILE");
  validate
      .add_option("--shard", options.shard,
                  "With --cases random or --exhaustive: run only the K-th of N equal parts\n"
                  "(1 <= K <= N); `merge` joins the --json documents of the N parts")
      ->type_name("K/N");
  count->needs(cases);
  seed->needs(cases);
  write->needs(cases);
  flags->excludes(links.exhaustive);
  cases->excludes(file);
  for (CLI::Option* option : {cases, file}) {
    option->excludes(links.verbose);
    option->excludes(links.exhaustive);
  }
  write->excludes(links.matrix);
  file->excludes(links.matrix);
}

void TCaseOptions::RefuseWithoutCases() const {
  if (!shard.empty()) throw TUsageError("--shard divides a random or an exhaustive run");
  if (!flags.empty()) throw TUsageError("--flags needs --cases or --cases-file");
}

int RunCaseValidation(const std::vector<std::string>& labels, const TCandidateSet& candidates,
                      const TCaseOptions& options, const std::vector<TControlChoice>& controls, bool matrix,
                      bool roundingGiven, bool json) {
  TCaseRunRequest request;
  TCaseRunSettings& s = request.settings;
  s.cases = options.casesFile.empty() ? options.cases : "file";
  s.flagsAll = options.flags == "all";
  if (!options.shard.empty()) {
    if (s.cases != "random") throw TUsageError("--shard divides a random or an exhaustive run");
    s.shard = ParseShard(options.shard);
  }
  if (s.cases == "random") {
    s.count = options.count;
    s.seed = options.seed;
  }
  request.candidates = ResolveLabels(labels, candidates.All(), candidates.defaults);
  if (request.candidates.empty()) throw TUsageError("no candidate to check");
  request.controls = controls;
  request.matrix = matrix;
  if (!options.write.empty()) request.write = options.write;
  if (s.cases == "file") {
    s.file = options.casesFile;
    std::ifstream in(options.casesFile);
    if (!in) throw TUsageError("cannot open the case file " + options.casesFile);
    request.caseFile = ReadCaseFile(in, options.casesFile);
    if (roundingGiven && controls.front().rounding != request.caseFile.rounding)
      throw TUsageError(options.casesFile + " holds results for rounding " + request.caseFile.rounding +
                        ", not " + controls.front().rounding);
    for (TControlChoice& control : request.controls) control.rounding = request.caseFile.rounding;
  }
  TProgress progress;
  const TCaseRunReport report = RunCases(request, [&progress](const std::string& step) { progress.Show(step); });
  progress.Clear();
  return PrintCaseReport(report, json);
}
