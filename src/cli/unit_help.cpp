// The unit check's examples, for roundbench-cli unit and roundbench-unit alike.
#include <string>
#include <string_view>

#include "cli/unit_options.h"

std::string UnitExamples(std::string_view program) {
  const std::string p(program);
  return "Examples of unit:\n  " + p + "\n  " + p + " --count 100000 --seed 7 --junit unit.xml\n  " + p +
         " --known-failures emulator.known --tap\n  " + p + " --reproducers repro --json\n  " + p +
         " --write hardware-results\n  " + p + " --cases-dir hardware-results\n  " + p +
         " --operation fistp-m16 --width double";
}
