// roundbench-cli's entry: option parsing, label resolution and dispatch to the commands.
#pragma once

#include <vector>

#include "cli/cli_candidates.h"

// Runs the command line `argv` and returns the exit status. `sources` contribute routines
// from outside the window's lists that the commands running candidates (validate, benchmark,
// rank) can name besides the seven (a test build passes deliberately wrong ones); they may add
// options of their own to those commands.
int RunRoundbenchCli(int argc, char** argv, const std::vector<TCandidateSource*>& sources = {});
