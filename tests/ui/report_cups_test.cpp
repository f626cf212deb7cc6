// Printing on a real CUPS queue: a private cupsd with a cups-pdf queue, its default made with
// lpadmin -d. The jobs are read back from the server: its page log, cups-pdf's PDF and the
// document as it was sent, which the spool keeps.
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

#include "private_cupsd.h"
#include "report_test_support.h"
#include "ui/main_form.h"
#include "ui/report_print.h"
#include "ui_test_support.h"

namespace {

constexpr const char* OtherServer =
    "this process reached another print server before; run the test in a process of its own";

class ReportCupsTest : public PrivateCupsdTest {
 protected:
  // The workbench window, created once the private server is in place.
  TMainForm& Form() {
    if (!form_) {
      form_ = std::make_unique<TMainForm>();
      form_->show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }
    return *form_;
  }
  // Presses the printer button; returns the texts of the error boxes it showed.
  QStringList PressPrint() {
    QStringList texts;
    for (const TErrorBoxSeen& box : DismissErrorBoxes([this] { Form().PrintSpeedButton->click(); })) texts << box.text;
    return texts;
  }
  void TearDown() override {
    form_.reset();
    PrivateCupsdTest::TearDown();
  }

 private:
  std::unique_ptr<TMainForm> form_;
};

TEST_F(ReportCupsTest, TheWindowPrintsOneJobTitledRoundReportWithAllItsPages) {
  StartCupsd();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_EQ(QPrinterInfo::defaultPrinterName(), Queue) << OtherServer;

  const int lineCount = 200;
  for (int n = 1; n <= lineCount; ++n) {
    Form().AddReportLine(QStringLiteral("RoundLine%1").arg(n).toStdString(), std::to_string(n * 7));
  }
  ASSERT_EQ(PressPrint(), QStringList{});

  const QList<TLoggedJob> jobs = WaitForFinishedJobs(1);
  ASSERT_EQ(jobs.size(), 1) << "jobs: " << AllJobs().join('\n').toStdString();
  EXPECT_EQ(jobs[0].name, "Round Report");
  EXPECT_EQ(AllJobs().size(), 1);

  // cups-pdf's own PDF: the pages as printed, one PDF named after the job.
  const QStringList pdfs = OutputPdfs();
  ASSERT_EQ(pdfs.size(), 1);
  EXPECT_EQ(QFileInfo(pdfs[0]).fileName(), "Round_Report.pdf");
  const int pages = PdfInfo(pdfs[0], "Pages").toInt();
  EXPECT_GE(pages, 2);
  EXPECT_EQ(jobs[0].pages, pages);

  // cups-pdf's PDF carries no text; the document as sent, kept in the spool, does: every line
  // on the same number of pages.
  const QStringList spooled = SpooledDocuments();
  ASSERT_EQ(spooled.size(), 1);
  EXPECT_EQ(PrintedText(spooled[0]), PrintedLines(1, lineCount));
  EXPECT_EQ(PdfInfo(spooled[0], "Pages").toInt(), pages);
  EXPECT_EQ(PdfInfo(spooled[0], "Title"), "Round Report");
}

TEST_F(ReportCupsTest, AnEmptyReportPrintsOneBlankPage) {
  StartCupsd();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_EQ(QPrinterInfo::defaultPrinterName(), Queue) << OtherServer;
  ASSERT_EQ(PressPrint(), QStringList{});
  const QList<TLoggedJob> jobs = WaitForFinishedJobs(1);
  ASSERT_EQ(jobs.size(), 1);
  EXPECT_EQ(jobs[0].pages, 1);
  const QStringList spooled = SpooledDocuments();
  ASSERT_EQ(spooled.size(), 1);
  EXPECT_EQ(PdfInfo(spooled[0], "Pages"), "1");
  EXPECT_EQ(PrintedText(spooled[0]), QStringList{});
}

TEST_F(ReportCupsTest, AQueueThatIsNotTheDefaultIsNotUsed) {
  StartCupsd(/*makeDefault=*/false);
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_EQ(QPrinterInfo::availablePrinterNames(), QStringList{Queue}) << OtherServer;
  Form().AddReportLine("RoundExtendedTern2", "Passed");
  EXPECT_EQ(PressPrint(), QStringList{"There is no default printer currently selected."});
  EXPECT_EQ(AllJobs(), QStringList{});
  EXPECT_EQ(Form().ReportRichEdit->toPlainText(), "RoundExtendedTern2\tPassed\n");
}

TEST_F(ReportCupsTest, AQueueThatRefusesJobsIsReportedAndNothingIsPrinted) {
  StartCupsd();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_EQ(QPrinterInfo::defaultPrinterName(), Queue) << OtherServer;
  ASSERT_EQ(QProcess::execute(QStringLiteral("cupsreject"), {Queue}), 0);
  Form().AddReportLine("RoundExtendedTern2", "Passed");
  EXPECT_EQ(PressPrint(), QStringList{"Printer selected is not valid."});
  EXPECT_EQ(AllJobs(), QStringList{});
}

TEST_F(ReportCupsTest, AQueueGoneBeforeThePrintIsNotValid) {
  StartCupsd();
  if (IsSkipped() || HasFatalFailure()) return;
  QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
  ASSERT_EQ(printer.printerName(), Queue) << OtherServer;
  ASSERT_EQ(QProcess::execute(QStringLiteral("lpadmin"), {QStringLiteral("-x"), Queue}), 0);
  const TTestPane pane(ReportLines(2));
  EXPECT_EQ(ErrorOf([&] { PrintReportOn(printer, *pane.document()); }), "Printer selected is not valid");
  EXPECT_TRUE(LoggedJobs().isEmpty());
}

}  // namespace
