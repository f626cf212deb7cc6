// roundbench-unit: the unit command of roundbench-cli alone, as one static program for x86-64
// or i386 that can be copied into an emulator's guest and run there.
#include <CLI/CLI.hpp>

#include "cli/program.h"
#include "cli/unit_options.h"
#include "core/version.h"

int main(int argc, char** argv) {
  CLI::App app{
      "roundbench-unit: check the x87 unit this program runs on against exact models of\n"
      "every integer store (FIST, FISTP, FISTTP at 16, 32 and 64 bits) and FRNDINT, on\n"
      "Single, Double and Extended operands, under all twelve control words.",
      "roundbench-unit"};
  app.set_version_flag("--version", std::string("roundbench-unit ") + RoundbenchVersion, "Print the version and exit");
  TUnitOptions options;
  AddUnitOptions(app, options);
  app.footer(UnitOutputHelp() + "\n\n" + UnitExitStatusHelp() + "\n\n" + UnitExamples("roundbench-unit"));
  return RunProgram({"roundbench-unit", {}, [&options] { return RunUnit(options); }, {}}, app, argc, argv);
}
