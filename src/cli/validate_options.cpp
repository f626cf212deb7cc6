/*
 * Registers the options of validate with the command's parser and states which of them exclude or
 * need one another, so that parsing already refuses such clashes. The parser writes each value
 * into the TValidateOptions it was given, which therefore has to stay in place until parsing is
 * over; the runs read it afterwards. Rules that depend on an option's value, or on either of two
 * options being there, are left to TValidateCommand::Run and RunCaseValidation. These look at the
 * values or, through the kept option pointers, at whether an option was given at all.
 */
#include "cli/validate_options.h"

#include <CLI/CLI.hpp>

#include "cli/command.h"
#include "cli/declared_files.h"
#include "cli/option_kinds.h"
#include "harness/exhaustive/exhaustive_single.h"

// Gives the control words a run goes through. Without --matrix the list has one element, the
// choice of --precision and --rounding or their defaults, so callers handle both cases as a list;
// with it, `control` plays no part.
std::vector<TControlChoice> TValidateOptions::Controls() const {
  return matrix ? AllControlChoices() : std::vector<TControlChoice>{control};
}

// Creates the options first and ties them together at the end, since excludes and needs take
// pointers to options that already exist.
void AddValidateOptions(CLI::App& validate, TValidateOptions& options) {
  const TControlOptions control = AddControlOptions(validate, options.control);
  // Kept because the value alone can't tell a given --rounding from the default, and
  // RunCaseValidation treats the two differently for a case file.
  options.rounding = control.rounding;
  auto* matrix = validate.add_flag("--matrix", options.matrix,
                                   "Run under all twelve precision and rounding combinations,\none line each");
  auto* verbose = validate.add_flag("-v,--verbose", options.verbose,
                                    "Add the values tested by each sweep and, on a failure, the first\n"
                                    "disagreeing value (decimal and bit pattern, whether it was the\n"
                                    "negation) with the reference's and the candidate's results");
  auto* sweepsOnly = validate.add_flag("--sweeps-only", options.sweepsOnly,
                                       "Run the sweeps alone, without the edge cases: the window's\n"
                                       "validation command exactly");
  AddVerdictViewOptions(validate, options.views);
  // The range starts at 1, so the 0 that TValidateOptions starts with remains the sign that
  // --threads was not given.
  AddNumberOption(validate, "-j,--threads", options.threads, "N", 1u, 4096u,
                  "Threads of the case and exhaustive runs (default: one per CPU\n"
                  "the job was given: the process's affinity mask, limited by a\n"
                  "cgroup CPU quota, cpu.max, where one is set)");
  auto* exhaustive = validate.add_flag("--exhaustive", options.exhaustive,
                                       "Check Single candidates on every one of the 2^32 bit patterns\n"
                                       "under each of the four rounding modes, over all cores, with the\n"
                                       "invalid-operation exception masked: out-of-range values,\n"
                                       "infinities and NaNs must give the integer indefinite and raise\n"
                                       "the invalid flag, as the reference does. The reference itself is\n"
                                       "checked against the exact model of the x87 integer store on every\n"
                                       "pattern (result and invalid flag): if it disagrees, the unit is\n"
                                       "at fault and the exit status is 3. Default LABELs: the Single\n"
                                       "ones of the default run");
  // The need goes one way: --stride without --exhaustive is refused, while --exhaustive alone
  // keeps the stride of 1. With N = 1000 the patterns are 0, 1000, 2000 and so on; N = 0 is out of
  // range.
  AddNumberOption(validate, "--stride", options.stride, "N", std::uint64_t{1}, SinglePatternCount,
                  "With --exhaustive: check every N-th pattern only, from 0")
      ->needs(exhaustive);
  auto* cases = AddChoiceOption(validate, "--cases", options.cases, {"edges", "random"},
                                "Check the candidates case by case instead of by the sweeps, with every\n"
                                "exception masked, on the edge cases of each selected width (zeros,\n"
                                "subnormals, powers of two and ties with their neighbours, 2^63, the\n"
                                "largest value, infinities, NaNs; for Extended also the encodings the x87\n"
                                "does not support) or on random ones; the reference is checked against an\n"
                                "exact model of the x87 store on every case");
  auto* count = AddNumberOption(validate, "--count", options.count, "N", std::uint64_t{1}, UINT64_MAX,
                                "With --cases random: the cases per width (default 1000000)");
  // Unlike the count above, 0 is accepted here.
  auto* seed = AddNumberOption(validate, "--seed", options.seed, "S", std::uint64_t{0}, UINT64_MAX,
                               "With --cases random: the seed that makes the cases (default 1)");
  auto* file = ReadsFile(validate.add_option("--cases-file", options.casesFile,
                                             "Check the candidates against the cases and results of FILE\n"
                                             "('-': standard input) instead of against the live reference:\n"
                                             "a file --write wrote, under its rounding, or the raw lines of\n"
                                             "TestFloat's testfloat_gen, under --rounding. Read as it is\n"
                                             "checked, in constant memory. Default LABELs: the candidates of\n"
                                             "the widths the file holds"));
  // Goes with either --cases or --cases-file, which TValidateCommand::Run checks after parsing;
  // two calls of needs would demand both.
  auto* flags = AddChoiceOption(validate, "--flags", options.flags, {"invalid", "all"},
                                "With --cases or --cases-file: compare the invalid flag (default) or all,\n"
                                "that is the precision (inexact) flag too");
  auto* write = WritesFile(validate.add_option("--write", options.write,
                                               "With --cases: also write the cases with the model's results\n"
                                               "to FILE ('-': standard output, the report then on standard\n"
                                               "error), put in place only when it is written whole: a head\n"
                                               "'# rounding NAME' (and '# function NAME' for one width), then\n"
                                               "'operand result flags' in hex"),
                           true);
  auto* writeFormat = AddChoiceOption(validate, "--write-format", options.writeFormat, {"roundbench", "testfloat"},
                                      "With --write: roundbench (the default, with the head) or\n"
                                      "testfloat: exactly the lines of testfloat_gen, no head, one\n"
                                      "width, which testfloat_ver reads as they are");
  // Has no needs, as it goes with either of two options, and with just one value of --cases.
  // TValidateCommand::Run checks that, and the text itself is read by ParseShardOption when the
  // run is prepared.
  validate
      .add_option("--shard", options.shard,
                  "With --cases random or --exhaustive: run only the K-th of N equal\n"
                  "parts (1 <= K <= N); `merge` joins the --json documents of the N\n"
                  "parts. slurm: K and N from a Slurm array task (SLURM_ARRAY_TASK_ID,\n"
                  "_MIN, _COUNT, _STEP); indexed/N: K from a Kubernetes Indexed Job's\n"
                  "pod (JOB_COMPLETION_INDEX + 1)")
      ->type_name("K/N|slurm|indexed/N");
  AddNumberOption(validate, "--max-disagreements", options.maxDisagreements, "N", std::uint64_t{0}, UINT64_MAX,
                  "The disagreements listed per candidate and control word, the\n"
                  "first ones in case (or line) order, each as the first is\n"
                  "printed (default 20, as TestFloat's verifier stops after 20;\n"
                  "0: all); --json lists them as firstDisagreements")
      ->excludes(exhaustive);
  // --matrix supplies both halves of the control word itself, so naming either half beside it
  // would contradict it.
  for (CLI::Option* option : {control.precision, control.rounding}) matrix->excludes(option);
  // The exhaustive run goes through the four rounding modes by itself and compares the invalid
  // flag, so options that choose these or shape the sweeps have no place in it.
  for (CLI::Option* option : {matrix, verbose, sweepsOnly, control.precision, control.rounding, flags})
    exhaustive->excludes(option);
  // This also keeps --count and --seed away from --cases-file, since the --cases they need
  // excludes the file.
  count->needs(cases);
  seed->needs(cases);
  // Given with --cases edges, they would be ignored: RunCaseValidation refuses them.
  options.countOption = count;
  options.seedOption = seed;
  write->needs(cases);
  writeFormat->needs(write);
  // Each names the source of the cases. Were both accepted, RunCaseValidation would take the file
  // and silently drop --cases.
  cases->excludes(file);
  // In CLI11 an exclusion holds in both directions, so one call per pair is enough.
  for (CLI::Option* option : {cases, file})
    for (CLI::Option* other : {verbose, exhaustive, sweepsOnly}) option->excludes(other);
  // A case file holds results under one rounding while --matrix runs under all of them, so neither
  // writing nor reading one fits it.
  write->excludes(matrix);
  file->excludes(matrix);
  // The labels are plain text at this point; ResolveLabels looks them up when a run is prepared.
  // An empty list stands for defaults that differ by run, such as the Single candidates for
  // --exhaustive.
  validate.add_option("LABEL", options.labels, "Candidate labels, e.g. RoundExtendedTern2");
}
