/*
 * Brackets a timed run: StartTimedRun before it, PrintTimedRun after it, with TTimedStart carrying
 * the machine's context and the warnings already said from one to the other. The two Add functions
 * bind the command line to a TTimedOptions, which therefore has to outlive the parsing.
 */
#include "cli/timed_run.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include <sched.h>

#include "cli/declared_files.h"
#include "cli/option_kinds.h"
#include "cli/program.h"
#include "harness/machine/cpu_affinity.h"
#include "harness/machine/machine_warnings.h"

CLI::Option* AddCpuOption(CLI::App& command, TTimedOptions& options, const std::string& description) {
  // CPU_SETSIZE counts the CPUs a cpu_set_t holds, so the last number is one less: 1023 for a size
  // of 1024.
  return AddNumberOption(command, "--cpu", options.cpu, "N", 0, CPU_SETSIZE - 1, description);
}

std::pair<CLI::Option*, CLI::Option*> AddTimedViewOptions(CLI::App& command, TTimedOptions& options) {
  AddJsonFlag(command, options.json);
  auto* html = WritesPageFile(command.add_option("--html", options.report.html,
                                                 "Write one self-contained HTML page: box plots of the ratios to\n"
                                                 "each width's baseline with the ranking's marks, then of the costs,\n"
                                                 "the machine record and the results (checked before the run,\n"
                                                 "written whole)"));
  auto* svg = WritesPageFile(
      command.add_option("--svg", options.report.svg,
                         "Write the box plots alone as an SVG picture (checked before\nthe run, written whole)"));
  command.add_option("LABEL", options.labels, "Candidate labels or RoundExtendedRTL, RoundDoubleRTL, RoundSingleRTL");
  return {html, svg};
}

TTimedStart StartTimedRun(const TTimedOptions& options) {
  // Pinned before the context is read, so that a refused CPU ends the run before any warning is
  // printed.
  if (options.cpu) NamingOption("--cpu", [&] { PinToCpu(*options.cpu); });
  TTimedStart start{ReadMachineContext(options.cpu), {}};
  start.warned = MachineWarnings(start.machine);
  for (const std::string& warning : start.warned) ReportWarning(warning);
  ApplyControlChoice(options.control);
  return start;
}

void PrintTimedRun(const TTimedOptions& options, const TTimedStart& start, const std::vector<std::string>& warnings,
                   const nlohmann::ordered_json& json, const std::vector<std::string>& lines, const TReportPage& page) {
  // Matched by whole text: after a start that warned A, a record with A and B prints B alone.
  for (const std::string& warning : warnings)
    if (std::ranges::find(start.warned, warning) == start.warned.end()) ReportWarning(warning);
  if (options.json)
    PrintJson(json);
  else
    PrintLines(lines);
  // Comes after stdout was flushed: if writing a file throws, the results have already been
  // printed.
  WriteReportFiles(options.report, page);
}
