// Entry point. The window is not built yet: this only initialises the x87 unit and says so.
#include <cstdio>

#include "core/control_word.h"
#include "core/x87_fault.h"

int main() {
  InstallX87FaultHandler();
  StartupInitialise();
  std::puts("roundbench: the workbench window is not built yet; `make test` checks the core.");
  return 0;
}
