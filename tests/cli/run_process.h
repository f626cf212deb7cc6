// The one way tests and benchmarks start a program: as a shell would (the ending signals at their
// default, none blocked), with extra environment entries; RunProcess waits for it and captures
// its stdout, stderr, exit status, time and peak memory.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

struct TProcessResult {
  int exitStatus = -1;  // -1 when it did not exit normally
  int signal = 0;       // the signal that ended it, if one did
  std::string out;
  std::string err;
  double seconds = 0;      // from the start to the end, by the steady clock
  long peakKilobytes = 0;  // its peak resident memory
};

struct TProcessOptions {
  // Extra environment entries NAME=VALUE on top of the test's own environment.
  std::vector<std::string> environment;
  // Give the child a pseudo-terminal as stderr (captured through its master side).
  bool stderrIsTerminal = false;
  // The same for stdout (a terminal of its own; its line ends read back as "\r\n").
  bool stdoutIsTerminal = false;
  // Stdout and stderr to /dev/null instead of captured.
  bool discardOutput = false;
  // An executable without '/' is looked up on PATH.
  bool searchPath = false;
};

TProcessResult RunProcess(const std::string& executable, const std::vector<std::string>& arguments,
                          const TProcessOptions& options = {});

// Starts the program and returns at once with its process id, its output discarded; the caller
// waits for it.
pid_t StartProcess(const std::string& executable, const std::vector<std::string>& arguments,
                   const TProcessOptions& options = {});
