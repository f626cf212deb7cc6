// Test entry point for the window layer: the process starts as the workbench does (fault
// handler, start-up control word), then the application object the widgets need.
#include <gtest/gtest.h>

#include <QApplication>
#include <optional>

#include "core/control_word.h"
#include "core/x87_fault.h"

int main(int argc, char** argv) {
  InstallX87FaultHandler();
  StartupInitialise();
  ::testing::InitGoogleTest(&argc, argv);
  // ctest lists the tests without the tests' environment: no display then, and none needed.
  std::optional<QApplication> application;
  if (!GTEST_FLAG_GET(list_tests)) application.emplace(argc, argv);
  return RUN_ALL_TESTS();
}
