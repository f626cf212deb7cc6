// roundbench-unit: the unit command of roundbench-cli alone, as one static program for x86-64
// or i386 that can be copied into an emulator's guest and run there.
#include <CLI/CLI.hpp>

#include "cli/help_texts.h"
#include "cli/program.h"
#include "cli/unit_options.h"
#include "core/version.h"

int main(int argc, char** argv) {
  CLI::App app{"roundbench-unit:\n" + std::string(UnitCheckDescription) + ".", "roundbench-unit"};
  app.set_version_flag("--version", std::string("roundbench-unit ") + RoundbenchVersion, "Print the version and exit");
  TUnitOptions options;
  AddUnitOptions(app, options);
  app.footer(std::string(UnitOutputHelp) + "\n\n" + std::string(UnitExitStatusHelp) + "\n\n" +
             UnitExamples("roundbench-unit"));
  return RunProgram({"roundbench-unit", {}, [&options] { return RunUnit(options); }, {}}, app, argc, argv);
}
