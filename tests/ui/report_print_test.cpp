// Printing the report on a PDF-format printer, read back with poppler: pagination, layout from
// the page's edge with the pane's font and tab stop, and the printer that cannot be opened.
#include "ui/report_print.h"

#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

#include "report_test_support.h"

namespace {

class ReportPrintTest : public ::testing::Test {
 protected:
  // Prints a pane holding `text` on a high-resolution PDF printer; returns its page count.
  int PrintToPdf(const QString& text) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf_);
    const TTestPane pane(text);
    return PrintReportOn(printer, *pane.document());
  }

  // Lines on a full page, read from a print of many lines.
  int LinesPerPage() {
    PrintToPdf(ReportLines(300));
    return int(PrintedPages(pdf_).value(0).LineTops().size());
  }

  QTemporaryDir folder_;
  const QString pdf_ = folder_.filePath(QStringLiteral("report.pdf"));
};

TEST_F(ReportPrintTest, FillsEveryPageBeforeStartingANewOneAndLosesNoLine) {
  const int lineCount = 300;
  const int printed = PrintToPdf(ReportLines(lineCount));
  const QList<TPrintedPage> pages = PrintedPages(pdf_);
  ASSERT_GE(pages.size(), 3);
  EXPECT_EQ(printed, pages.size());
  EXPECT_EQ(PdfInfo(pdf_, "Pages").toInt(), pages.size());
  EXPECT_EQ(PrintedText(pdf_), PrintedLines(1, lineCount));

  // Every page but the last holds as many lines as fit: one more would pass the bottom edge.
  const int perPage = int(pages[0].LineTops().size());
  for (int index = 0; index + 1 < pages.size(); ++index) {
    const QList<double> tops = pages[index].LineTops();
    ASSERT_EQ(tops.size(), perPage) << "page " << index + 1;
    const double pitch = (tops.last() - tops.first()) / (tops.size() - 1);
    EXPECT_LT(tops.first(), pitch) << "page " << index + 1 << " starts below its first line";
    EXPECT_GT(tops.first() + (perPage + 1) * pitch, pages[index].height) << "page " << index + 1;
  }
  EXPECT_EQ(pages.size(), (lineCount + perPage - 1) / perPage);
}

TEST_F(ReportPrintTest, OnePageAndOneLineMoreMakeTwoPages) {
  const int perPage = LinesPerPage();
  ASSERT_GT(perPage, 20);

  EXPECT_EQ(PrintToPdf(ReportLines(1)), 1);
  EXPECT_EQ(PrintedPages(pdf_).value(0).Lines(), PrintedLines(1, 1));

  EXPECT_EQ(PrintToPdf(ReportLines(perPage)), 1);
  EXPECT_EQ(PdfInfo(pdf_, "Pages"), "1");

  EXPECT_EQ(PrintToPdf(ReportLines(perPage + 1)), 2);
  const QList<TPrintedPage> pages = PrintedPages(pdf_);
  ASSERT_EQ(pages.size(), 2);
  EXPECT_EQ(pages[0].Lines(), PrintedLines(1, perPage));
  EXPECT_EQ(pages[1].Lines(), PrintedLines(perPage + 1, perPage + 1));
}

TEST_F(ReportPrintTest, AnEmptyReportPrintsOneBlankPage) {
  EXPECT_EQ(PrintToPdf(QString()), 1);
  const QList<TPrintedPage> pages = PrintedPages(pdf_);
  ASSERT_EQ(pages.size(), 1);
  EXPECT_TRUE(pages[0].words.isEmpty());
}

TEST_F(ReportPrintTest, UsesThePageFromItsEdgeWithThePaneFontAndTabStopAndNothingElse) {
  const QString longLine = QStringLiteral("typed ").repeated(120).trimmed();
  PrintToPdf(QStringLiteral("RoundExtendedTern2\tPassed\nRoundDoubleTern2\t1234\n") + longLine);
  const QList<TPrintedPage> pages = PrintedPages(pdf_);
  ASSERT_EQ(pages.size(), 1);
  const TPrintedPage& page = pages[0];
  const QStringList lines = page.Lines();
  ASSERT_GE(lines.size(), 4) << "the long line wraps";
  EXPECT_EQ(lines.mid(0, 2), (QStringList{"RoundExtendedTern2 Passed", "RoundDoubleTern2 1234"}));
  EXPECT_EQ(lines.mid(2).join(' '), longLine) << "wrapped, nothing cut or added";

  // No margin: the first line starts at the page's top left corner (within the glyph's side
  // bearing); the values start at the tab stop, 130 pt in.
  const TPrintedWord& first = page.words[0];
  EXPECT_LT(first.x, 1.0);
  EXPECT_LT(first.top, 3.0);
  EXPECT_NEAR(page.words[1].x, ReportTabStop, 1.0) << page.words[1].text.toStdString();
  EXPECT_NEAR(page.words[3].x, ReportTabStop, 1.0) << page.words[3].text.toStdString();
  for (const TPrintedWord& word : page.words) EXPECT_LE(word.right, page.width);

  // 8 pt DejaVu Sans: its line pitch is 9.3 pt.
  const QList<double> tops = page.LineTops();
  EXPECT_NEAR(tops[1] - tops[0], 9.3, 0.2);
  EXPECT_TRUE(Output("pdffonts", {pdf_}).contains("DejaVuSans"));
  EXPECT_EQ(PdfInfo(pdf_, "Title"), "Round Report");
}

TEST_F(ReportPrintTest, PrintingChangesNothingInThePane) {
  const QString text = ReportLines(3) + QStringLiteral("typed");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf_);
  const TTestPane pane(text);
  const int blocks = pane.document()->blockCount();
  PrintReportOn(printer, *pane.document());
  EXPECT_EQ(pane.toPlainText(), text);
  EXPECT_EQ(pane.document()->blockCount(), blocks);
  EXPECT_EQ(PrintedText(pdf_).size(), 4);
}

TEST_F(ReportPrintTest, APrinterThatCannotBeOpenedIsNotValid) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString pdf = folder_.filePath(QStringLiteral("no-such-folder/report.pdf"));
  printer.setOutputFileName(pdf);
  const TTestPane pane(ReportLines(3));
  EXPECT_EQ(ErrorOf([&] { PrintReportOn(printer, *pane.document()); }), "Printer selected is not valid");
  EXPECT_FALSE(QFileInfo::exists(pdf));
}

TEST(ReportPrintWithoutCups, NoPrintServerMeansNoDefaultPrinter) {
  const QTemporaryDir folder;
  setenv("CUPS_SERVER", folder.filePath("no-such-socket").toLocal8Bit().constData(), 1);
  unsetenv("PRINTER");
  unsetenv("LPDEST");
  // Never print on a real printer: libcups keeps the first server a process reached.
  ASSERT_TRUE(QPrinterInfo::defaultPrinter().isNull())
      << "this process reached a print server before; run the test in a process of its own";
  const TTestPane pane(ReportLines(2));
  EXPECT_EQ(ErrorOf([&] { PrintReport(*pane.document()); }), "There is no default printer currently selected");
}

}  // namespace
