// What roundbench-cli and roundbench-unit share around their commands: the parsing of the
// command line (help, version, refusals), the refusal of an empty option value, what goes to
// stdout (the lines or the one JSON document) and to stderr (errors, warnings), and the exit
// statuses, one list for both programs; it is 2 whenever a message or an output could not be
// written.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"

namespace CLI {
class App;
}

inline constexpr int ExitPassed = 0;
inline constexpr int ExitValidationFailed = 1;
// Unusable arguments or input, an output that cannot be written, a routine that misbehaved.
inline constexpr int ExitUnusable = 2;
// The x87 unit itself disagreed with the exact model of its integer store (a case or exhaustive
// run, their merge, or the unit check).
inline constexpr int ExitUnitFault = 3;

struct TProgram {
  std::string name;  // "roundbench-cli": the start of every message
  // The arguments after the program's name, made ready for the parser (which takes them last
  // first); none: taken as they are.
  std::function<void(std::vector<std::string>&)> prepare;
  // The run once the command line is parsed; returns the exit status. A TWorkbenchError it throws
  // is reported, with exit status 2.
  std::function<int()> run;
  // The text of --help given without a command; none: the help of every command.
  std::function<std::string(const CLI::App&)> summaryHelp;
};

// Parses the command line into `app` and runs the program; returns its exit status.
int RunProgram(const TProgram& program, CLI::App& app, int argc, char** argv);

// The one JSON document of --json, indented by two. A label that is not valid UTF-8 (a name
// taken from the command line) has its bad bytes replaced instead of aborting the output.
inline void PrintJson(const nlohmann::ordered_json& document, std::ostream& out = std::cout) {
  out << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n' << std::flush;
}
// Each line ended, flushed at the end: a reader of a pipe sees them as the run goes.
inline void PrintLines(const std::vector<std::string>& lines, std::ostream& out = std::cout) {
  for (const std::string& line : lines) out << line << '\n';
  out << std::flush;
}

// Prints "<program>: <message>" on stderr.
void ReportError(std::string_view message);
// "<program>: warning: <warning>" on stderr, unless warnings are silenced.
void ReportWarning(std::string_view warning);
// -q: no warnings for the rest of the process (they stay in the records, and so in --json).
void SilenceWarnings();

// Runs `run()`; an `Error` it throws (what a part refused of an option's value) becomes the error
// "<option>: <its message>", as the user gave the value: "--cpu", "--load PATH:SYMBOL:double".
template <typename Error = TWorkbenchError, typename Run>
auto NamingOption(const std::string& option, Run run) {
  try {
    return run();
  } catch (const Error& error) {
    throw TWorkbenchError(option + ": " + error.what());
  }
}
