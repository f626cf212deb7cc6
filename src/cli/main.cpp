// roundbench-cli: the workbench's validations, benchmarks and probe from a terminal.
#include "cli/cli.h"
#include "cli/loaded_routines.h"

int main(int argc, char** argv) {
  TLoadedRoutines loaded;
  return RunRoundbenchCli(argc, argv, {&loaded});
}
