/*
 * Adds the output options shared by the commands that give verdicts, and writes the JUnit file
 * after a run. AddVerdictViewOptions ties both options to a TVerdictViews before parsing;
 * WriteJUnit later acts on the file name found there.
 */
#include "cli/verdict_output.h"

#include <CLI/CLI.hpp>

#include "cli/declared_files.h"
#include "cli/option_kinds.h"
#include "harness/report/output_file.h"

void AddVerdictViewOptions(CLI::App& command, TVerdictViews& views) {
  AddJsonFlag(command, views.json);
  WritesFile(command.add_option("--junit", views.junit,
                                "Also write the verdicts to FILE as JUnit XML, for CI systems (Jenkins,\n"
                                "GitLab): a test case per candidate and control word (--exhaustive: per\n"
                                "rounding mode), failed with the first disagreement, an error for a run\n"
                                "that stopped or gave no result, the x87 unit's fault as a failed case\n"
                                "of its own"));
}

void WriteJUnit(const TVerdictViews& views, const TJUnitSuite& suite) {
  // JUnitXml takes a list of suites, of which a run has one.
  if (!views.junit.empty()) WriteOutputFile(views.junit, JUnitXml({suite}));
}
