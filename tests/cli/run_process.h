// Runs an executable with arguments and captures its stdout, stderr and exit status.
#pragma once

#include <string>
#include <vector>

struct TProcessResult {
  int exitStatus = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

struct TProcessOptions {
  // Extra environment entries NAME=VALUE on top of the test's own environment.
  std::vector<std::string> environment;
  // Give the child a pseudo-terminal as stderr (captured through its master side).
  bool stderrIsTerminal = false;
  // The same for stdout (a terminal of its own; its line ends read back as "\r\n").
  bool stdoutIsTerminal = false;
};

TProcessResult RunProcess(const std::string& executable, const std::vector<std::string>& arguments,
                          const TProcessOptions& options = {});
