// Shared by the tests that build timing records from given measurements: a repetition or trial
// of a given cost, and a fixed machine record with a label that needs escaping.
#pragma once

#include <cstdint>

#include "harness/machine/run_context.h"
#include "harness/timing/loop_timing.h"

// A repetition or trial whose sweep costs `ns` per conversion more than its baseline, and its
// fixed-argument loop the same.
inline TConversionCost MeasuredCost(double ns) {
  const std::int64_t conversions = 1000;
  const auto total = static_cast<std::int64_t>(ns * conversions);
  const TLoopSpan sweep{2 * total + 500, total + 500, 500, conversions, 0, 0};
  const TLoopSpan baseline{500, 500, 500, 0, 1, 2};
  const TLoopSpan fixed{2 * total, total, 500, conversions, 0, 0};
  return {sweep, baseline, fixed};
}

inline TRunContext FixedRunContext() {
  TRunContext context;
  context.machine.cpuModel = "Test CPU <x86>";
  context.machine.cpuCount = 4;
  context.machine.tscHz = 3e9;
  context.machine.governor = "performance";
  context.machine.kernel = "Linux 6.1";
  context.pinnedCpu = 2;
  context.controlWord = 0x037F;
  context.date = "2026-12-24T18:00:00Z";
  context.version = "9.9";
  return context;
}
