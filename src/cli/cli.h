// roundbench-cli's entry: option parsing, label resolution and dispatch to the commands.
#pragma once

#include <vector>

#include "cli/cli_candidates.h"

// Runs the command line `argv` and returns the exit status. `extraCandidates` are routines
// outside the window's lists that may be named as labels besides the seven (a test build passes
// deliberately wrong ones); they never run unless named.
int RunRoundbenchCli(int argc, char** argv, const std::vector<TCliCandidate>& extraCandidates = {});
