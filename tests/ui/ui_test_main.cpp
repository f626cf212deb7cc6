// GUI test entry point: the process starts as the workbench does (fault handler, start-up
// control word), then the QApplication; listing the tests needs no display.
#include <QApplication>
#include <gtest/gtest.h>

#include "core/control_word.h"
#include "core/x87_fault.h"

int main(int argc, char** argv) {
  InstallX87FaultHandler();
  StartupInitialise();
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
