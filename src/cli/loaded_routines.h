// The routines of --load PATH:SYMBOL:WIDTH, as command-line candidates labelled by their symbol.
#pragma once

#include <string>
#include <vector>

#include "cli/cli_candidates.h"

// Loads each in the order given. A malformed request, a missing file, a file the loader refuses, a
// missing symbol, or a symbol that repeats a label of `taken`, of another load or of a reference
// run throws TWorkbenchError.
std::vector<TCliCandidate> LoadCliCandidates(const std::vector<std::string>& requests,
                                             const std::vector<TCliCandidate>& taken);
