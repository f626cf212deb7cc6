// roundbench-unit: the unit command of roundbench-cli alone, as one static program for x86-64
// or i386 that can be copied into an emulator's guest and run there.
#include <CLI/CLI.hpp>

#include <iostream>

#include "cli/unit_options.h"
#include "core/errors.h"
#include "core/version.h"

int main(int argc, char** argv) {
  CLI::App app{"roundbench-unit: check the x87 unit this program runs on against exact models of\n"
               "every integer store (FIST, FISTP, FISTTP at 16, 32 and 64 bits) and FRNDINT, on\n"
               "Single, Double and Extended operands, under all twelve control words.",
               "roundbench-unit"};
  app.set_version_flag("--version", std::string("roundbench-unit ") + RoundbenchVersion, "Print the version and exit");
  TUnitOptions options;
  AddUnitOptions(app, options);
  app.footer(UnitOutputHelp() + "\n\n" + UnitExitStatusHelp() + "\n\n" + UnitExamples("roundbench-unit"));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) {
      const int status = app.exit(error);
      return std::cout.flush() ? status : UnitExitUnusable;
    }
    std::cerr << "roundbench-unit: " << error.what() << "\nRun 'roundbench-unit --help' for more information.\n";
    return UnitExitUnusable;
  }
  try {
    const int status = RunUnit(options);
    if (!std::cout.flush()) {
      std::cerr << "roundbench-unit: cannot write the output to stdout\n";
      return UnitExitUnusable;
    }
    return status;
  } catch (const TWorkbenchError& error) {
    std::cout.flush();
    std::cerr << "roundbench-unit: " << error.what() << '\n';
    return UnitExitUnusable;
  }
}
