// Test entry point: the process starts as the workbench does, fault handler first, then the
// start-up control word.
#include <gtest/gtest.h>

#include "core/control_word.h"
#include "core/x87_fault.h"

int main(int argc, char** argv) {
  InstallX87FaultHandler();
  StartupInitialise();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
