/*
 * Offers --junit on a command and, once its run is over, writes the suites as XML to the path the
 * option was given.
 */
#include "cli/junit_output.h"

#include <CLI/CLI.hpp>

#include "cli/declared_files.h"
#include "harness/report/output_file.h"

void AddJUnitOption(CLI::App& command, std::string& path) {
  WritesFile(command.add_option("--junit", path,
                                "Also write the verdicts to FILE as JUnit XML, for CI systems (Jenkins,\n"
                                "GitLab): a test case per candidate and control word (--exhaustive: per\n"
                                "rounding mode), failed with the first disagreement, an error for a run\n"
                                "that stopped or gave no result, the x87 unit's fault as a failed case\n"
                                "of its own"))
      ->type_name("FILE");
}

void WriteJUnit(const std::string& path, const std::vector<TJUnitSuite>& suites) {
  if (path.empty()) return;
  // Commit comes last: if building the XML throws, it is not reached and FILE does not get a
  // partial document.
  TOutputFile out(path);
  out.Stream() << JUnitXml(suites);
  out.Commit();
}
