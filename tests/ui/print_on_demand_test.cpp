// Printing is loaded at the first print: until then neither Qt's print support nor libcups is
// in the window's process (this binary links only the window's library, as the program does);
// the print button then loads the print module, which asks CUPS for the default printer.
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "ui/report_rich_edit.h"
#include "ui_test_support.h"

namespace {

bool Mapped(const std::string& library) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find(library) != std::string::npos) return true;
  return false;
}

TEST_F(MainFormTest, PrintingIsLoadedAtTheFirstPrint) {
  for (const char* library : {"libcups.so", "libQt6PrintSupport.so", "roundbench-print.so"})
    ASSERT_FALSE(Mapped(library)) << library << " is loaded before the first print";
  // A print server that is not there: no default printer, and nothing printed anywhere.
  const QTemporaryDir folder;
  setenv("CUPS_SERVER", folder.filePath("no-such-socket").toLocal8Bit().constData(), 1);
  unsetenv("PRINTER");
  unsetenv("LPDEST");
  form->AddReportLine("RoundExtendedTern2", "Passed");
  EXPECT_EQ(ErrorBoxTextOf([&] { form->PrintSpeedButton->click(); }),
            "There is no default printer currently selected.");
  for (const char* library : {"libcups.so", "libQt6PrintSupport.so", "roundbench-print.so"})
    EXPECT_TRUE(Mapped(library)) << library << " is not loaded by the print";
  // Loaded once: the second print goes the same way.
  EXPECT_EQ(ErrorBoxTextOf([&] { form->PrintSpeedButton->click(); }),
            "There is no default printer currently selected.");
  EXPECT_EQ(form->ReportRichEdit->toPlainText(), "RoundExtendedTern2\tPassed\n");
  unsetenv("CUPS_SERVER");
}

}  // namespace
