#include "cli/unit_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>

#include "cli/declared_files.h"
#include "cli/exit_status.h"
#include "cli/json_output.h"
#include "cli/number_option.h"
#include "cli/shard_option.h"
#include "core/errors.h"
#include "harness/report/output_file.h"
#include "harness/shards/shards.h"
#include "harness/unit/unit_case_file.h"
#include "harness/unit/unit_case_folder.h"
#include "harness/unit/unit_check.h"
#include "harness/unit/unit_views.h"

namespace {

// "FISTP m16", "fistp-m16", "FRNDINT" ...
TX87Operation OperationNamed(const std::string& name) {
  if (const std::optional<TX87Operation> operation = X87OperationNamed(name)) return *operation;
  throw TWorkbenchError("unknown operation '" + name + "' (fist-m16, fist-m32, fistp-m16, fistp-m32, fistp-m64, "
                        "fisttp-m16, fisttp-m32, fisttp-m64, frndint or fld)");
}

// The names of the case files --write may make in its folder with these options (each of the
// selected operations and widths under each rounding), for the check of the run's files.
std::vector<std::string> CaseFileNames(const TUnitOptions& options) {
  std::vector<std::string> names;
  for (TX87Operation operation : AllX87Operations) {
    const bool operationSelected =
        options.operations.empty() || std::ranges::any_of(options.operations, [&](const std::string& name) {
          return X87OperationNamed(name) == operation;
        });
    if (!operationSelected) continue;
    for (TSweepWidth width : AllWidths) {
      if (!options.widths.empty() && std::ranges::find(options.widths, std::string(RoundWidthName(width))) == options.widths.end())
        continue;
      for (unsigned rounding = 0; rounding < 4; ++rounding) names.push_back(UnitCaseFileName(operation, width, rounding));
    }
  }
  return names;
}

}  // namespace

void AddUnitOptions(CLI::App& app, TUnitOptions& options) {
  auto* json = app.add_flag("--json", options.json, "Print one JSON document with the same content instead of\nthe lines");
  app.add_flag("--tap", options.tap,
               "Print TAP version 14 instead of the lines: a test point per operation,\n"
               "width and control word (known failures '# TODO', not probed '# SKIP')")
      ->excludes(json);
  app.add_flag("--fail-on-fixed", options.failOnFixed,
               "A known failure that no longer occurs makes the run fail (exit status 3)");
  WritesFile(app.add_option("--junit", options.junit,
                            "Also write the results as JUnit XML to FILE: one test case per\n"
                            "operation, width and control word"))
      ->type_name("FILE");
  ReadsFile(app.add_option("--known-failures", options.knownFailures,
                 "Kinds of disagreement to expect, one 'OPERATION WIDTH KIND' a line\n"
                 "('FISTP m16 double missing-IE', '* * C1'; # starts a comment):\n"
                 "reported as known, exit status 0 unless something else fails; a\n"
                 "listed failure that no longer occurs is reported as fixed"))
      ->type_name("FILE");
  auto* write = WritesFolder(app.add_option("--write", options.writeDir,
                                            "Also write the cases with the results observed here to DIR, one\n"
                                            "case file per operation, width and rounding"),
                             [&options] { return CaseFileNames(options); })
                    ->type_name("DIR");
  app.add_option("--reproducers", options.reproducersDir,
                 "Also write a self-checking program for each kind of disagreement to\n"
                 "DIR: 'cc FILE.S -o repro' (or -m32) builds it; it exits 1 where the\n"
                 "unit it runs on differs from the hardware, 0 where not")
      ->type_name("DIR");
  auto* casesDir = ReadsFolder(app.add_option("--cases-dir", options.casesDir,
                                              "Hold the unit to the results in the case files of DIR (as --write\n"
                                              "writes them on real hardware) instead of to the models"),
                               ".txt")
                       ->type_name("DIR");
  auto* noEdges = app.add_flag("--no-edges", options.noEdges,
                               "Random cases only, without the edge cases (for the parts of a\n"
                               "sharded run but one, say)");
  auto* count = RequireNumberIn<std::uint64_t>(
                    app.add_option("--count", options.count, "Random cases per operation and width (default 10000; 0: the\nedge cases alone)"), 0, UINT64_MAX)
                    ->type_name("N");
  auto* seed = RequireNumberIn<std::uint64_t>(app.add_option("--seed", options.seed, "The seed that makes the random cases (default 1)"), 0, UINT64_MAX)
                   ->type_name("S");
  auto* shard = app.add_option("--shard", options.shard,
                               "Run only the K-th of N equal parts of the random cases (the\n"
                               "edge cases run in every part); 'slurm' takes K and N from a Slurm\n"
                               "array task, 'indexed/N' K from a Kubernetes Indexed Job")
                    ->type_name("K/N");
  app.add_option("--operation", options.operations,
                 "Check only this operation (repeatable): fist-m16, fist-m32,\n"
                 "fistp-m16, fistp-m32, fistp-m64, fisttp-m16, fisttp-m32,\n"
                 "fisttp-m64, frndint, fld")
      ->type_name("NAME");
  app.add_option("--width", options.widths, "Check only operands of this width (repeatable)")
      ->check(CLI::IsMember({"single", "double", "extended"}))
      ->type_name("single|double|extended");
  RequireNumberIn(app.add_option("-j,--threads", options.threads,
                                 "Threads to run on (default: one per CPU the job was given: the\n"
                                 "process's affinity mask, limited by a cgroup CPU quota)"),
                  1u, 4096u)
      ->type_name("N");
  write->excludes(casesDir);
  for (CLI::Option* option : {count, seed, shard, noEdges}) option->excludes(casesDir);
}

int RunUnit(const TUnitOptions& options) {
  TUnitSettings settings;
  settings.edges = !options.noEdges;
  settings.count = options.count;
  settings.seed = options.seed;
  settings.casesDir = options.casesDir;
  settings.writeDir = options.writeDir;
  settings.knownFailuresFile = options.knownFailures;
  settings.threads = options.threads;
  settings.failOnFixed = options.failOnFixed;
  if (!options.shard.empty()) settings.shard = ParseShardOption(options.shard);
  if (!settings.edges && settings.count == 0) throw TWorkbenchError("--no-edges with --count 0 leaves no case to check");
  for (const std::string& name : options.operations) settings.operations.push_back(OperationNamed(name));
  for (const std::string& name : options.widths) settings.widths.push_back(*WidthNamed(name));
  if (!options.junit.empty()) CheckWritable(options.junit);

  const TUnitReport report = RunUnitCheck(settings);
  if (!options.reproducersDir.empty()) WriteUnitReproducers(report, options.reproducersDir);
  if (!options.junit.empty()) {
    TOutputFile junit(options.junit);
    junit.Stream() << UnitReportJUnit(report);
    junit.Commit();
  }
  if (options.json)
    PrintJson(UnitReportJson(report));
  else if (options.tap)
    std::cout << UnitReportTap(report);
  else
    std::cout << UnitReportText(report);
  std::cout.flush();
  return report.Conforms() ? ExitPassed : ExitUnitFault;
}

std::string UnitOutputHelp() {
  return R"help(Output of unit:
  The x87 unit this program runs on, checked against exact models of FIST m16/m32, FISTP
  m16/m32/m64, FISTTP m16/m32/m64 and FRNDINT on operands loaded by FLD m32, m64 and m80, and
  of those loads (FLD): every case under all twelve control words (four roundings, three
  precisions, every exception masked) with MXCSR set to another rounding with DAZ and FTZ,
  the destination between guard bytes, then the stored value, IE, DE, PE, C1, TOP, the tag
  word and the other registers read back; again with every exception flag left set before
  the case; with IE or PE of the operation, or DE or IE of the load, unmasked (the signal,
  what is stored and popped, and the state the SIGFPE handler sees); every store and FRNDINT
  on an empty ST(0) and every load onto a full stack. CPUID decides what is probed: without
  SSE MXCSR is not, without SSE3 FISTTP is not. Each operation, width and rounding runs in a
  process of its own: a crash or a hang there is a kind of that group.
  A first line names the cases and the probes run; then one line per operation and width:
  "conforms", "not probed: ...", or the kinds of disagreement, each with its count, its first
  case, the case as a line of a unit case file and a GNU-syntax assembly snippet that
  reproduces it. The kinds: value, indefinite, missing-IE, spurious-IE, missing-DE,
  spurious-DE, missing-PE, spurious-PE, spurious-flag, C1, stack-top, stack-tags,
  stack-fault, stack-registers, memory, MXCSR, precision-control, stale-flags,
  unmasked-stored, unmasked-popped, unmasked-signal, unmasked-register, unmasked-state,
  crashed, hung. With --known-failures, the kinds the file lists are marked "(known)" and each
  of its lines is reported as known or fixed. A last line says whether the unit conforms
  ("conforms but for known failures" when only listed kinds showed). --json prints one JSON
  document with the same content instead, --tap TAP; --junit FILE writes JUnit XML besides,
  --reproducers DIR a self-checking program per kind.
  Case files (--write, --cases-dir): a first line "# operation FISTP m16", a second
  "# rounding nearest", then "operand result flags" in hex: the operand of 8, 16 or 20 digits
  (Single, Double, Extended), the result of 4, 8 or 16 digits (the integer stored) or 20
  (FRNDINT's or FLD's Extended), the flags of 10 (IE), 20 (DE), 01 (PE) and 40 (C1).)help";
}

std::string UnitExitStatusHelp() {
  return R"(Exit status:
  0  the unit conforms (or shows only the known failures listed)
  2  unusable arguments, a malformed known-failures or case file, or an output that cannot
     be written; the message goes to stderr
  3  the unit does not conform: it disagreed with the models (or the case files) in a way
     no known failure lists, or (--fail-on-fixed) a listed failure no longer occurs)";
}

std::string UnitExamples(std::string_view program) {
  const std::string p(program);
  return "Examples of unit:\n  " + p + "\n  " + p + " --count 100000 --seed 7 --junit unit.xml\n  " + p +
         " --known-failures emulator.known --tap\n  " + p + " --reproducers repro --json\n  " + p +
         " --write hardware-results\n  " + p +
         " --cases-dir hardware-results\n  " + p + " --operation fistp-m16 --width double";
}
