// Options and help text that several commands share.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cli/number_option.h"
#include "core/control_settings.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

struct TControlOptions {
  CLI::Option* precision;
  CLI::Option* rounding;
};

// --precision and --rounding, checked against the names of the settings lists, into `control`
// (which holds the start-up settings until they are given).
TControlOptions AddControlOptions(CLI::App& command, TControlChoice& control);

// --json: one JSON document on stdout instead of the lines.
void AddJsonFlag(CLI::App& command, bool& json);

inline constexpr std::string_view ExitStatusHelp = R"(Exit status:
  0  everything passed
  1  a validation failed, rank refused a loaded routine that disagrees with the reference
     on the edge cases, or compare --fail-above found a run slower by more than allowed
  2  unusable arguments, a conversion error (a text the conversion rejects, or an x87
     fault in a routine), a benchmark quotient I1 div I2 without value ("Division by zero"),
     a loaded routine that changed the x87 unit, crashed, ended the process, ran past its
     time limit, forked or started a process that did not end, a malformed case file (the
     message names its line), or output that cannot be written (the help's included); the
     message goes to stderr
  3  the x87 unit itself disagreed with the exact model of its integer store (in a case
     run, an exhaustive run or their merge): it does not round as the architecture
     defines, and no other verdict of the run can be trusted (its lines say "not trusted:
     the x87 unit is at fault" instead of "Passed"); for unit: it disagreed with
     the models (or the case files) in a way --known-failures does not list)";

inline constexpr std::string_view ProgressHelp =
    "While a run goes on, a progress line is shown on stderr when stderr is a terminal\n"
    "  (benchmark and rank: when stdout is one too), with the time left for benchmark and rank.";
