// roundbench-cli: the workbench's validations, benchmarks and probe from a terminal.
#include "cli/cli.h"

int main(int argc, char** argv) { return RunRoundbenchCli(argc, argv); }
