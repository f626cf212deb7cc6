/*
 * Declares the unit check's command line and runs the check from it. AddUnitOptions binds numbers,
 * flags and paths straight into TUnitOptions, while the shard, operations and widths stay texts
 * until SettingsOf turns them into a TUnitSettings. That conversion is done on demand, by RunUnit
 * and by the callback that names the files of --write, so it has to give the same result each
 * time. RunUnit then passes the one report to the writers and derives the exit status from it.
 */
#include "cli/unit_options.h"

#include <CLI/CLI.hpp>

#include <iostream>

#include "cli/declared_files.h"
#include "cli/option_kinds.h"
#include "cli/program.h"
#include "cli/shard_option.h"
#include "harness/report/output_file.h"
#include "harness/unit/unit_case_folder.h"
#include "harness/unit/unit_check.h"
#include "harness/unit/unit_views.h"

namespace {

// The check's settings: what the options set as they are, the rest read from their texts.
TUnitSettings SettingsOf(const TUnitOptions& options) {
  // Works on a copy: the push_backs below would otherwise add the operations and widths again at a
  // second call.
  TUnitSettings settings = options.settings;
  settings.edges = !options.noEdges;
  // Empty here means not given, since RunProgram refuses an empty value before the run.
  if (!options.shard.empty()) settings.shard = ParseShardOption(options.shard);
  // Either option alone is fine: --count 0 leaves the edge cases, --no-edges the random ones.
  if (!settings.edges && settings.count == 0)
    throw TWorkbenchError("--no-edges with --count 0 leaves no case to check");
  for (const std::string& name : options.operations) settings.operations.push_back(UnitOperationNamed(name));
  // The result is dereferenced without a test because --width admits only the three names in
  // AddUnitOptions; a name added there must be one that WidthNamed knows.
  for (const std::string& name : options.widths) settings.widths.push_back(*WidthNamed(name));
  return settings;
}

}  // namespace

// The options keep references into `options`, and so does the callback of --write: it must stay in
// place until the run is over.
void AddUnitOptions(CLI::App& app, TUnitOptions& options) {
  TUnitSettings& settings = options.settings;
  auto* json = AddJsonFlag(app, options.json);
  app.add_flag("--tap", options.tap,
               "Print TAP version 13 instead of the lines: a test point per operation,\n"
               "width and control word (known failures '# TODO', not probed '# SKIP')")
      ->excludes(json);
  app.add_flag("--fail-on-fixed", settings.failOnFixed,
               "A known failure that no longer occurs makes the run fail (exit status 3)");
  WritesFile(app.add_option("--junit", options.junit,
                            "Also write the results as JUnit XML to FILE: one test case per\n"
                            "operation, width and control word"));
  ReadsFile(app.add_option("--known-failures", settings.knownFailuresFile,
                           "Kinds of disagreement to expect, one 'OPERATION WIDTH KIND' a line\n"
                           "('FISTP m16 double missing-IE', '* * C1'; # starts a comment):\n"
                           "reported as known, exit status 0 unless something else fails; a\n"
                           "listed failure that no longer occurs is reported as fixed"));
  // The names depend on options not parsed yet at this point, so the callback captures `options`
  // by reference and works them out when called. It can throw what SettingsOf throws, such as a
  // refused shard.
  auto* write = WritesFolder(app.add_option("--write", settings.writeDir,
                                            "Also write the cases with the results observed here to DIR, one\n"
                                            "case file per operation, width and rounding"),
                             [&options] { return UnitCaseFileNames(SettingsOf(options)); });
  WritesFolder(app.add_option("--reproducers", options.reproducersDir,
                              "Also write a self-checking program for each kind of disagreement to\n"
                              "DIR: 'cc FILE.S -o repro' (or -m32) builds it; it exits 1 where the\n"
                              "unit it runs on differs from the hardware, 0 where not"),
               UnitReproducerFileNames);
  auto* casesDir = ReadsFolder(app.add_option("--cases-dir", settings.casesDir,
                                              "Hold the unit to the results in the case files of DIR (as --write\n"
                                              "writes them on real hardware) instead of to the models"),
                               [](const std::string& folder) { return UnitCaseFilesIn(folder); });
  auto* noEdges = app.add_flag("--no-edges", options.noEdges,
                               "Random cases only, without the edge cases (for the parts of a\n"
                               "sharded run but one, say)");
  // Both bounds must have the same type, as AddNumberOption deduces T from the two: a plain 0
  // beside UINT64_MAX would not compile. The same goes for 1u and 4096u of --threads.
  auto* count = AddNumberOption(app, "--count", settings.count, "N", std::uint64_t{0}, UINT64_MAX,
                                "Random cases per operation and width (default 10000; 0: the\nedge cases alone)");
  auto* seed = AddNumberOption(app, "--seed", settings.seed, "S", std::uint64_t{0}, UINT64_MAX,
                               "The seed that makes the random cases (default 1)");
  auto* shard = app.add_option("--shard", options.shard,
                               "Run only the K-th of N equal parts of the random cases (the\n"
                               "edge cases run in every part); 'slurm' takes K and N from a Slurm\n"
                               "array task, 'indexed/N' K from a Kubernetes Indexed Job")
                    ->type_name("K/N");
  app.add_option("--operation", options.operations,
                 "Check only this operation (repeatable): fist-m16, fist-m32,\n"
                 "fistp-m16, fistp-m32, fistp-m64, fisttp-m16, fisttp-m32,\n"
                 "fisttp-m64, frndint, fld, fbstp-m80, fild-m16, fild-m32,\n"
                 "fild-m64, fbld-m80")
      ->type_name("NAME");
  // The value is a vector, so each --width adds one name, and the check is applied to each.
  AddChoiceOption(app, "--width", options.widths, {"single", "double", "extended"},
                  "Check only operands of this width (repeatable)");
  AddNumberOption(app, "-j,--threads", settings.threads, "N", 1u, 4096u,
                  "Threads to run on (default: one per CPU the job was given: the\n"
                  "process's affinity mask, limited by a cgroup CPU quota)");
  // CLI11 records an exclusion on both options, so one call refuses the pair in either order and
  // lists it in the help of both.
  write->excludes(casesDir);
  // These four choose which cases are generated, whereas --cases-dir brings its own. --operation
  // and --width are left out and can be combined with it.
  for (CLI::Option* option : {count, seed, shard, noEdges}) option->excludes(casesDir);
}

int RunUnit(const TUnitOptions& options) {
  const TUnitReport report = RunUnitCheck(SettingsOf(options));
  // The files come before stdout: if writing one throws, no report is printed and RunProgram turns
  // a TWorkbenchError into exit status 2.
  if (!options.reproducersDir.empty()) WriteUnitReproducers(report, options.reproducersDir);
  if (!options.junit.empty()) WriteOutputFile(options.junit, UnitReportJUnit(report));
  if (options.json)
    PrintJson(UnitReportJson(report));
  else
    std::cout << (options.tap ? UnitReportTap(report) : UnitReportText(report)) << std::flush;
  // A report that does not conform gives 3, not the 1 of a failed validation: here the fault is
  // the unit's, not a routine's.
  return report.Conforms() ? ExitPassed : ExitUnitFault;
}
