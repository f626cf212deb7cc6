// One unit of work on a routine, run as the routine needs: in this process for a candidate built
// into the program, checked and in a child process of its own (isolated_run.h) for a routine
// from outside it, so that a routine that crashes, ends the process or never returns cannot take
// the caller down. Every part that runs a routine goes through here.
//
// The work is called with the check its calls need (TCallCheck::Checked in the child process) and
// returns what the caller needs; a TWorkbenchError it throws is the run's failure, as an
// exception in a child process is.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/errors.h"
#include "harness/isolation/isolated_run.h"
#include "harness/routine.h"

// What a front end does with the notice that a routine wrote to its child process's standard
// output, "<label>: the routine wrote 15 bytes to standard output" (isolated_run.h): the command
// line warns on stderr. Nothing is done with it until a sink is set.
void SetRoutineOutputSink(std::function<void(const std::string&)> sink);
void ReportRoutineOutput(std::string_view label, std::uint64_t outputBytes);

// `isolatedSeconds`: the child process's bound (TRoutine::isolatedSeconds); none runs in process.
// `label`: the routine's, for the notice of its output. The result is any type child_result.h
// encodes.
template <typename T, typename Work>
TIsolated<T> RunChecked(std::optional<int> isolatedSeconds, std::string_view label, Work&& work) {
  if (isolatedSeconds) {
    TIsolated<T> run = RunIsolated<T>([&work] { return work(TCallCheck::Checked); }, *isolatedSeconds);
    ReportRoutineOutput(label, run.outputBytes);
    return run;
  }
  try {
    return {work(TCallCheck::Unchecked), std::nullopt};
  } catch (const TWorkbenchError& error) {
    return {std::nullopt, error.what()};
  }
}

template <typename T, typename Work>
TIsolated<T> RunChecked(const TRoutine& routine, Work&& work) {
  return RunChecked<T>(routine.isolatedSeconds, routine.label, std::forward<Work>(work));
}
