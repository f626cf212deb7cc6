// What the commands that give verdicts (validate, merge) print of a run: its lines or its JSON
// document (--json), its JUnit XML (--junit FILE), each entry's error on stderr, and the exit
// status of its verdicts.
#pragma once

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>
#include <type_traits>
#include <vector>

#include "cli/program.h"
#include "core/verdict_text.h"
#include "harness/report/junit_xml.h"

namespace CLI {
class App;
}

struct TVerdictViews {
  bool json = false;
  std::string junit;  // empty without --junit
};

// --json and --junit FILE.
void AddVerdictViewOptions(CLI::App& command, TVerdictViews& views);

// Writes the document to views.junit ("-": standard output) when it is not empty.
void WriteJUnit(const TVerdictViews& views, const TJUnitSuite& suite);

// 3 when the x87 unit disagreed with the exact model of its store anywhere (stderr then says that
// no verdict of the run can be trusted), else 2 when an entry's run stopped with an error, 0 when
// every entry passed and 1 otherwise.
template <typename Run>
int VerdictExitStatus(const Run& run) {
  if (run.UnitFaulty()) {
    ReportError(UnitFaultWarning());
    return ExitUnitFault;
  }
  if (run.Failed()) return ExitUnusable;
  return run.Passed() ? ExitPassed : ExitValidationFailed;
}

// A finished run's views: its JSON document or its lines on `out`, the entries' errors after
// them (as the window shows an error after the command has appended its line), the JUnit XML;
// returns the exit status.
template <typename Run>
int PrintVerdictRun(const Run& run, const TVerdictViews& views,
                    std::vector<std::string> (*lines)(const std::type_identity_t<Run>&),
                    nlohmann::ordered_json (*json)(const std::type_identity_t<Run>&),
                    TJUnitSuite (*junit)(const std::type_identity_t<Run>&), std::ostream& out = std::cout) {
  if (views.json)
    PrintJson(json(run), out);
  else
    PrintLines(lines(run), out);
  for (const auto& entry : run.entries)
    if (entry.error) ReportError(entry.label + ": " + *entry.error);
  WriteJUnit(views, junit(run));
  return VerdictExitStatus(run);
}
