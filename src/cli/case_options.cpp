/*
 * Declares the options of the case-by-case check and turns the parsed values into one run.
 * AddCaseOptions lets the parser refuse what can be told from the presence of options alone. What
 * depends on their values waits for RunCaseValidation, which fills a request, runs it and returns
 * the exit status from the printed report. A case file also settles the rounding and has its say
 * in the candidates, so it is opened before the run. The usage errors thrown here all come before
 * RunCases starts.
 */
#include "cli/case_options.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

#include "cli/case_report.h"
#include "cli/declared_files.h"
#include "cli/junit_output.h"
#include "cli/number_option.h"
#include "cli/progress_line.h"
#include "cli/shard_option.h"
#include "harness/cases/case_junit.h"
#include "harness/cases/case_run.h"
#include "harness/report/output_file.h"

const std::string_view CaseOutputHelp =
    R"(  --cases and --cases-file print, per candidate and control word, the report line and one
  indented line: the set, the cases checked, all agreed or the number that disagreed with the
  first of them (its case number, or its line in a case file; the shortest decimal text and the
  bits of the value; the reference's or the file's and the candidate's results with their
  flags), then a line "then at case ..." for each next one up to --max-disagreements (20). When
  the reference, the x87 unit itself, disagrees with the exact model of the store, a further line
  says so with the first such value ("the x87 unit on this machine does not round as the
  architecture defines, at value ...") and the exit status is 3; no report line of such a run
  says "Passed", but "not trusted: the x87 unit is at fault". --json prints one JSON document
  with the same content instead; `merge` joins the documents of the shards of a run.
  A loaded routine's run (--load) goes to a child process of its own per control word and is
  checked after every call; a run it stops (a change of the x87 unit: the indented line names
  the case, or the line of a case file; a crash, an exit, the time limit: "no result") is an
  error on stderr, exit status 2.)";

const std::string_view CaseExamples = R"(  roundbench-cli validate --cases edges --matrix
  roundbench-cli validate --cases random --count 100000000 --seed 7 --shard 2/8 --json
  roundbench-cli validate --cases random --count 1000000000 --shard slurm --json
  roundbench-cli validate --cases edges --rounding up --write edges-up.txt
  roundbench-cli validate --cases-file edges-up.txt RoundDoubleIbis
  testfloat_gen -rmin -exact f64_to_i64 | roundbench-cli validate --cases-file - --rounding min
  roundbench-cli validate --cases random --rounding down --write down.txt \
      --write-format testfloat RoundDoubleIbis
  testfloat_ver -rmin -exact f64_to_i64 < down.txt)";

// options must outlive the parse: the parser writes into its fields, and the callbacks of --count
// and --seed hold a reference to it. links carries options declared elsewhere, which the
// exclusions at the end need.
void AddCaseOptions(CLI::App& validate, TCaseOptions& options, const TCaseOptionLinks& links) {
  auto* cases = validate
                    .add_option("--cases", options.cases,
                                "Check the candidates case by case instead of by the sweeps, with every\n"
                                "exception masked, on the edge cases of each selected width (zeros,\n"
                                "subnormals, powers of two and ties with their neighbours, 2^63, the\n"
                                "largest value, infinities, NaNs; for Extended also the encodings the x87\n"
                                "does not support) or on random ones; the reference is checked against an\n"
                                "exact model of the x87 store on every case")
                    ->check(CLI::IsMember({"edges", "random"}))
                    ->type_name("edges|random");
  // The range starts at 1, so --count 0 is refused while parsing, whereas a seed of 0 is a valid
  // one.
  auto* count =
      RequireNumberIn<std::uint64_t>(
          validate.add_option("--count", options.count, "With --cases random: the cases per width (default 1000000)"),
          1, UINT64_MAX)
          ->type_name("N");
  auto* seed =
      RequireNumberIn<std::uint64_t>(
          validate.add_option("--seed", options.seed, "With --cases random: the seed that makes the cases (default 1)"),
          0, UINT64_MAX)
          ->type_name("S");
  auto* file = ReadsFile(validate.add_option("--cases-file", options.casesFile,
                                             "Check the candidates against the cases and results of FILE\n"
                                             "('-': standard input) instead of against the live reference:\n"
                                             "a file --write wrote, under its rounding, or the raw lines of\n"
                                             "TestFloat's testfloat_gen, under --rounding. Read as it is\n"
                                             "checked, in constant memory. Default LABELs: the candidates of\n"
                                             "the widths the file holds"))
                   ->type_name("FILE");
  // Stays empty when not given, which amounts to invalid, as RunCaseValidation tests for all
  // alone. RefuseWithoutCases uses the same emptiness to tell whether the option was given.
  auto* flags = validate
                    .add_option("--flags", options.flags,
                                "With --cases or --cases-file: compare the invalid flag (default) or all,\n"
                                "that is the precision (inexact) flag too")
                    ->check(CLI::IsMember({"invalid", "all"}))
                    ->type_name("invalid|all");
  auto* write = WritesFile(validate.add_option("--write", options.write,
                                               "With --cases: also write the cases with the model's results\n"
                                               "to FILE ('-': standard output, the report then on standard\n"
                                               "error), put in place only when it is written whole: a head\n"
                                               "'# rounding NAME' (and '# function NAME' for one width), then\n"
                                               "'operand result flags' in hex"),
                           true)
                    ->type_name("FILE");
  auto* writeFormat = validate
                          .add_option("--write-format", options.writeFormat,
                                      "With --write: roundbench (the default, with the head) or\n"
                                      "testfloat: exactly the lines of testfloat_gen, no head, one\n"
                                      "width, which testfloat_ver reads as they are")
                          ->check(CLI::IsMember({"roundbench", "testfloat"}))
                          ->type_name("roundbench|testfloat");
  // Kept as text and not checked by the parser: ParseShardOption judges its form later. It has no
  // needs() on --cases because --exhaustive takes it as well, so the other uses are refused by
  // hand in RefuseWithoutCases and RunCaseValidation.
  validate
      .add_option("--shard", options.shard,
                  "With --cases random or --exhaustive: run only the K-th of N equal\n"
                  "parts (1 <= K <= N); `merge` joins the --json documents of the N\n"
                  "parts. slurm: K and N from a Slurm array task (SLURM_ARRAY_TASK_ID,\n"
                  "_MIN, _COUNT, _STEP); indexed/N: K from a Kubernetes Indexed Job's\n"
                  "pod (JOB_COMPLETION_INDEX + 1)")
      ->type_name("K/N|slurm|indexed/N");
  auto* listed = RequireNumberIn(validate.add_option("--max-disagreements", options.maxDisagreements,
                                                     "The disagreements listed per candidate and control word, the\n"
                                                     "first ones in case (or line) order, each as the first is\n"
                                                     "printed (default 20, as TestFloat's verifier stops after 20;\n"
                                                     "0: all); --json lists them as firstDisagreements"),
                                 std::uint64_t{0}, ~std::uint64_t{0})
                     ->type_name("N");
  listed->excludes(links.exhaustive);
  // needs looks at whether --cases is given and not at its value, so --cases edges --count 5 still
  // passes the parser.
  count->needs(cases);
  seed->needs(cases);
  // Given with --cases edges, they would be ignored: RunCaseValidation refuses them.
  count->each([&options](const std::string&) { options.countGiven = true; });
  seed->each([&options](const std::string&) { options.seedGiven = true; });
  // As --cases excludes --cases-file, this also keeps the cases of a file from being written out
  // again.
  write->needs(cases);
  writeFormat->needs(write);
  flags->excludes(links.exhaustive);
  // A run has one source of cases. RunCaseValidation relies on this when it lets a file name alone
  // decide that the cases come from a file.
  cases->excludes(file);
  // Either option replaces the sweeps by the case check, so the options that belong to the sweeps
  // are refused with both.
  for (CLI::Option* option : {cases, file}) {
    option->excludes(links.verbose);
    option->excludes(links.exhaustive);
    option->excludes(links.sweepsOnly);
  }
  // A case file, written or read, holds results for a single rounding, so neither direction goes
  // with --matrix.
  write->excludes(links.matrix);
  file->excludes(links.matrix);
}

// For a run with neither --cases nor --cases-file. It refuses any shard, so it must not be called
// for an exhaustive run that carries one.
void TCaseOptions::RefuseWithoutCases() const {
  if (!shard.empty()) throw TUsageError("--shard divides a random or an exhaustive run");
  if (!flags.empty()) throw TUsageError("--flags needs --cases or --cases-file");
}

namespace {

// The file's rounding for every control word: its head's, which --rounding must agree with, or
// --rounding's for a file that names none (as testfloat_gen's).
void TakeCaseFileRounding(const TCaseFileInput& input, bool roundingGiven, std::vector<TControlChoice>& controls) {
  const std::optional<std::string>& rounding = input.Head().rounding;
  // controls must not be empty. The value alone does not tell a rounding the user named from one
  // that was there already, hence the separate roundingGiven.
  const std::string given = controls.front().rounding;
  if (!rounding && !roundingGiven)
    throw TUsageError(input.Name() +
                      " has no '# rounding' line (as a file of testfloat_gen): name its rounding with "
                      "--rounding nearest|down|up|truncate (TestFloat's near_even, min, max, minMag)");
  // A conflict is an error and not an override, because the results in the file hold only under
  // the rounding they were made with.
  if (rounding && roundingGiven && given != *rounding)
    throw TUsageError(input.Name() + " holds results for rounding " + *rounding + ", not " + given);
  // After the two checks at least one source is known. A head with up and no --rounding gives up;
  // no head and --rounding down gives down. The other fields of each control are left alone.
  for (TControlChoice& control : controls) control.rounding = rounding.value_or(given);
}

}  // namespace

// The order is settings, candidates, output file, case file, run, report. roundingGiven matters
// only for a case file, and junit is passed on after the run.
int RunCaseValidation(const std::vector<std::string>& labels, const TCandidateSet& candidates,
                      const TCaseOptions& options, const std::vector<TControlChoice>& controls, bool matrix,
                      bool roundingGiven, bool json, const std::string& junit) {
  TCaseRunRequest request;
  TCaseRunSettings& s = request.settings;
  // From here on "file" stands beside "edges" and "random" as a kind of cases, so the later tests
  // read this one string.
  s.cases = options.casesFile.empty() ? options.cases : "file";
  s.flagsAll = options.flags == "all";
  s.maxDisagreements = options.maxDisagreements;
  if (!options.shard.empty()) {
    // Refuses a shard of the edge cases or of a case file before the shard's text is even parsed.
    if (s.cases != "random") throw TUsageError("--shard divides a random or an exhaustive run");
    s.shard = ParseShardOption(options.shard);
  }
  // Count and seed are handed on for a random run only. With other cases a given one is an error,
  // so that it is not silently ignored.
  if (s.cases == "random") {
    s.count = options.count;
    s.seed = options.seed;
  } else if (options.countGiven || options.seedGiven) {
    // When both were given, the message names --count. options.cases is "edges" here, since the
    // parser ties both options to --cases and keeps that apart from a file.
    throw TUsageError(std::string(options.countGiven ? "--count" : "--seed") +
                      " chooses random cases: it takes --cases random, not --cases " + options.cases);
  }
  // Without labels the default candidates are taken. For a case file the choice is revisited
  // below, once the file is open.
  request.candidates = ResolveLabels(labels, candidates.All(), candidates.defaults);
  request.threads = options.threads;
  if (request.candidates.empty()) throw TUsageError("no candidate to check");
  // A copy, because TakeCaseFileRounding rewrites the roundings in the request while the caller's
  // list stays as it was.
  request.controls = controls;
  request.matrix = matrix;
  if (!options.write.empty()) {
    request.write = options.write;
    request.writeTestFloat = options.writeFormat == "testfloat";
    // These lines have no head to name a function, so cases of two widths could not be told apart.
    // A call without labels is refused too if the defaults span more than one width.
    if (request.writeTestFloat && WidthsOf(request.candidates).size() != 1)
      throw TUsageError(
          "--write-format testfloat writes the cases of one width, as a file of testfloat_gen holds "
          "one function: name candidates of one width");
    // Tested ahead of the run, so that a bad path does not show only after a long check.
    CheckWritable(options.write);
  }
  // Declared outside the block so that it outlives RunCases: the file is read while it is checked,
  // not loaded beforehand.
  std::unique_ptr<TCaseFileInput> input;
  if (s.cases == "file") {
    // Opened first, as both the rounding and the candidates are then settled from it. The last
    // argument says whether the user named labels, which the request no longer shows once the
    // defaults are filled in.
    input = OpenCaseFileFor(options.casesFile, request, !labels.empty());
    TakeCaseFileRounding(*input, roundingGiven, request.controls);
    SelectCaseFileCandidates(*input, request, !labels.empty());
  }
  TProgressLine progress;
  const TCaseRunReport report = WithShardOption(options.shard, [&] { return RunCases(request, progress.Report()); });
  // Cleared before anything is printed, so that no rest of the progress line mixes with the
  // report.
  progress.Clear();
  WriteJUnit(junit, {CaseRunJUnit(report)});
  // With the case lines on standard output, the report goes to standard error.
  return PrintCaseReport(report, json, options.write == "-" ? std::cerr : std::cout);
}
