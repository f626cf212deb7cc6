// validate --exhaustive: Single candidates checked against the reference on every bit pattern
// (or every stride-th one) under each of the four rounding modes, over all cores.
#pragma once

#include <cstdint>
#include <vector>

#include "cli/cli_candidates.h"

struct TExhaustiveRequest {
  std::vector<TCliCandidate> candidates;  // Single ones only
  std::uint64_t stride = 1;
  bool json = false;
};

// Prints the report line of each candidate with a line per mode (values checked, the first
// disagreement, time and throughput) and a total line, or one JSON document. Returns 0 when
// every candidate agreed everywhere, 1 otherwise.
int RunExhaustive(const TExhaustiveRequest& request);
