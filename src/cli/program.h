// What roundbench-cli and roundbench-unit share around their commands: the parsing of the
// command line (help, version, refusals), the refusal of an empty option value, the messages on
// stderr and the exit status, which is 2 whenever a message or an output could not be written.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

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

// Prints "<program>: <message>" on stderr.
void ReportError(std::string_view message);
// "<program>: warning: <warning>" on stderr, unless warnings are silenced.
void ReportWarning(std::string_view warning);
// -q: no warnings for the rest of the process (they stay in the records, and so in --json).
void SilenceWarnings();
