// Saving and printing the report: the files and print jobs as they arrive, read back with the
// tools a user has (the file's bytes, poppler's pdfinfo/pdftotext, the CUPS queue).
#include "ui/report_export.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/errors.h"
#include "private_cupsd.h"
#include "qt_printers.h"

namespace {

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// Runs `call` and returns the message of the TWorkbenchError it throws ("" when none).
template <typename Call>
std::string ErrorOf(Call call) {
  try {
    call();
  } catch (const TWorkbenchError& error) {
    return error.what();
  }
  return "";
}

// ---- Saving -------------------------------------------------------------------------------

class SaveReportTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return folder_.filePath(name); }
  QStringList Files() const {
    QStringList names = QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
  }
  QTemporaryDir folder_;
};

struct TSaveCase {
  const char* what;
  QString paneText;
  QByteArray bytes;
};

TEST_F(SaveReportTest, WritesThePaneTextWithEveryParagraphEndingInCrLf) {
  const TSaveCase cases[] = {
      {"validation and benchmark lines", "RoundExtendedTern2\tPassed\nRoundDoubleTern2\t1234\n",
       "RoundExtendedTern2\tPassed\r\nRoundDoubleTern2\t1234\r\n"},
      {"empty report", "", ""},
      {"typed text after the last line break", "RoundSingleTern2\tPassed\nnote typed here",
       "RoundSingleTern2\tPassed\r\nnote typed here"},
      {"empty paragraphs typed in", "\n\nA\tFailed\n\n", "\r\n\r\nA\tFailed\r\n\r\n"},
      {"typed text beyond ASCII, as UTF-8", "Gr\u00f6\u00dfe \u20ac\n",
       "Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac\r\n"},
  };
  for (const TSaveCase& c : cases) {
    const QString path = Path(QStringLiteral("RoundBenchReportPX.Txt"));
    SaveReportText(c.paneText, path);
    EXPECT_EQ(ReadFile(path), c.bytes) << c.what;
  }
}

TEST_F(SaveReportTest, TheNameNeverChangesTheFormat) {
  const QString text = QStringLiteral("RoundExtendedTern2\tPassed\n");
  for (const QString& name : {QStringLiteral("report"), QStringLiteral("report.csv"),
                              QStringLiteral("report.TXT.bak")}) {
    SaveReportText(text, Path(name));
    EXPECT_EQ(ReadFile(Path(name)), "RoundExtendedTern2\tPassed\r\n") << name.toStdString();
  }
  // Exactly the names given: no extension added, no temporary file left.
  EXPECT_EQ(Files(), (QStringList{"report", "report.TXT.bak", "report.csv"}));
}

TEST_F(SaveReportTest, ReplacesALongerFileWhole) {
  const QString path = Path(QStringLiteral("report.txt"));
  WriteFile(path, QByteArray(5000, 'x'));
  SaveReportText(QStringLiteral("A\tPassed\n"), path);
  EXPECT_EQ(ReadFile(path), "A\tPassed\r\n");
  EXPECT_EQ(Files(), QStringList{"report.txt"});
}

// Also fails for root, who ignores permission bits.
TEST_F(SaveReportTest, AFileThatCannotBeCreatedIsReportedWithItsFullPath) {
  WriteFile(Path(QStringLiteral("plain-file")), "not a folder");
  const QString underAFile = Path(QStringLiteral("plain-file/report.txt"));
  const QString inProc = QStringLiteral("/proc/roundbench-report.txt");
  for (const QString& path : {underAFile, inProc}) {
    EXPECT_EQ(ErrorOf([&] { SaveReportText(QStringLiteral("A\tPassed\n"), path); }),
              "Cannot create file " + path.toStdString());
    EXPECT_FALSE(QFileInfo::exists(path));
  }
  EXPECT_EQ(ReadFile(Path(QStringLiteral("plain-file"))), "not a folder");
}

// Lowers this process's file-size limit so that writes past `bytes` fail with EFBIG, a real
// write error of the file system call; SIGXFSZ, which would end the process, is ignored.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    savedSignal_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, savedSignal_);
  }

 private:
  rlimit saved_{};
  sighandler_t savedSignal_ = SIG_DFL;
};

TEST_F(SaveReportTest, AWriteErrorKeepsThePreviousFileAndLeavesNoPartialFile) {
  const QString path = Path(QStringLiteral("report.txt"));
  const QByteArray previous = "RoundExtendedTern2\tPassed\r\n";
  WriteFile(path, previous);
  QString longReport;
  for (int line = 0; line < 400; ++line) longReport += QStringLiteral("RoundDoubleTern2\t1234\n");
  const QString fresh = Path(QStringLiteral("fresh.txt"));
  {
    TFileSizeLimit limit(512);
    EXPECT_EQ(ErrorOf([&] { SaveReportText(longReport, path); }), "Failed to Save Stream");
    EXPECT_EQ(ErrorOf([&] { SaveReportText(longReport, fresh); }), "Failed to Save Stream");
  }
  EXPECT_EQ(ReadFile(path), previous);
  EXPECT_EQ(Files(), QStringList{"report.txt"});
  // The same report saves once the limit is gone: the failure was the write's.
  SaveReportText(longReport, fresh);
  EXPECT_EQ(QFileInfo(fresh).size(), 400 * qint64(sizeof "RoundDoubleTern2\t1234\r\n" - 1));
}

// ---- Printing on a PDF printer ---------------------------------------------------------------

// A word of a printed page as pdftotext -bbox sees it, in points from the page's top left.
struct TPrintedWord {
  double x = 0, top = 0, right = 0;
  QString text;
};

struct TPrintedPage {
  double width = 0, height = 0;
  QList<TPrintedWord> words;  // in reading order: by line, then from the left

  // The page's lines: the words of one top edge, joined by single blanks.
  QStringList Lines() const {
    QStringList lines;
    for (qsizetype i = 0; i < words.size(); ++i) {
      if (i == 0 || !SameLine(words[i - 1], words[i])) {
        lines << words[i].text;
      } else {
        lines.last() += QLatin1Char(' ') + words[i].text;
      }
    }
    return lines;
  }
  QList<double> LineTops() const {
    QList<double> tops;
    for (qsizetype i = 0; i < words.size(); ++i) {
      if (i == 0 || !SameLine(words[i - 1], words[i])) tops << words[i].top;
    }
    return tops;
  }
  static bool SameLine(const TPrintedWord& a, const TPrintedWord& b) {
    return qAbs(a.top - b.top) < 0.5;
  }
};

QString Output(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000) || process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed on " << arguments.join(' ').toStdString();
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

QList<TPrintedPage> PrintedPages(const QString& pdf) {
  static const QRegularExpression pageTag(
      QStringLiteral("<page width=\"([-\\d.]+)\" height=\"([-\\d.]+)\">"));
  static const QRegularExpression wordTag(QStringLiteral(
      "<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\" xMax=\"([-\\d.]+)\" yMax=\"[-\\d.]+\">(.*)</word>"));
  QList<TPrintedPage> pages;
  for (const QString& line : Output("pdftotext", {"-bbox", pdf, "-"}).split('\n')) {
    if (const auto page = pageTag.match(line); page.hasMatch()) {
      pages.append({page.captured(1).toDouble(), page.captured(2).toDouble(), {}});
    } else if (const auto word = wordTag.match(line); word.hasMatch() && !pages.isEmpty()) {
      pages.last().words.append({word.captured(1).toDouble(), word.captured(2).toDouble(),
                                 word.captured(3).toDouble(), word.captured(4)});
    }
  }
  // pdftotext lists a page's words column by column; put them in reading order.
  for (TPrintedPage& page : pages) {
    std::stable_sort(page.words.begin(), page.words.end(),
                     [](const TPrintedWord& a, const TPrintedWord& b) {
                       return TPrintedPage::SameLine(a, b) ? a.x < b.x : a.top < b.top;
                     });
  }
  return pages;
}

QString PdfInfo(const QString& pdf, const QString& key) {
  const QRegularExpression field(QStringLiteral("^%1:\\s*(.*)$").arg(key),
                                 QRegularExpression::MultilineOption);
  return field.match(Output("pdfinfo", {pdf})).captured(1).trimmed();
}

QFont ReportFont() { return QFont(QStringLiteral("DejaVu Sans"), 8); }
constexpr qreal ReportTabStop = 130;

// Report lines "RoundLine<n>\t<n * 7>" as the pane holds them, and as pdftotext reads them.
QString ReportText(int lines) {
  QString text;
  for (int n = 1; n <= lines; ++n) text += QStringLiteral("RoundLine%1\t%2\n").arg(n).arg(n * 7);
  return text;
}
QStringList PrintedLines(int from, int to) {
  QStringList lines;
  for (int n = from; n <= to; ++n) lines << QStringLiteral("RoundLine%1 %2").arg(n).arg(n * 7);
  return lines;
}

class PrintReportTest : public ::testing::Test {
 protected:
  // Prints through PrintReportOn on a high-resolution PDF printer; returns its page count.
  int PrintToPdf(const QString& text) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf_);
    return PrintReportOn(printer, text, ReportFont(), ReportTabStop);
  }

  // Lines on a full page, read from a print of many lines.
  int LinesPerPage() {
    PrintToPdf(ReportText(300));
    return int(PrintedPages(pdf_).value(0).LineTops().size());
  }

  QTemporaryDir folder_;
  const QString pdf_ = folder_.filePath(QStringLiteral("report.pdf"));
};

TEST_F(PrintReportTest, FillsEveryPageBeforeStartingANewOneAndLosesNoLine) {
  const int lineCount = 300;
  const int printed = PrintToPdf(ReportText(lineCount));
  const QList<TPrintedPage> pages = PrintedPages(pdf_);
  ASSERT_GE(pages.size(), 3);
  EXPECT_EQ(printed, pages.size());
  EXPECT_EQ(PdfInfo(pdf_, "Pages").toInt(), pages.size());

  QStringList all;
  for (const TPrintedPage& page : pages) all += page.Lines();
  EXPECT_EQ(all, PrintedLines(1, lineCount));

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

TEST_F(PrintReportTest, OnePageAndOneLineMoreMakeTwoPages) {
  const int perPage = LinesPerPage();
  ASSERT_GT(perPage, 20);

  EXPECT_EQ(PrintToPdf(ReportText(1)), 1);
  EXPECT_EQ(PrintedPages(pdf_).value(0).Lines(), PrintedLines(1, 1));

  EXPECT_EQ(PrintToPdf(ReportText(perPage)), 1);
  EXPECT_EQ(PdfInfo(pdf_, "Pages"), "1");

  EXPECT_EQ(PrintToPdf(ReportText(perPage + 1)), 2);
  const QList<TPrintedPage> pages = PrintedPages(pdf_);
  ASSERT_EQ(pages.size(), 2);
  EXPECT_EQ(pages[0].Lines(), PrintedLines(1, perPage));
  EXPECT_EQ(pages[1].Lines(), PrintedLines(perPage + 1, perPage + 1));
}

TEST_F(PrintReportTest, AnEmptyReportPrintsOneBlankPage) {
  EXPECT_EQ(PrintToPdf(QString()), 1);
  const QList<TPrintedPage> pages = PrintedPages(pdf_);
  ASSERT_EQ(pages.size(), 1);
  EXPECT_TRUE(pages[0].words.isEmpty());
}

TEST_F(PrintReportTest, UsesThePageFromItsEdgeWithTheFontAndTabStopAndNothingElse) {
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

TEST_F(PrintReportTest, APrinterThatCannotBeOpenedIsNotValid) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString pdf = folder_.filePath(QStringLiteral("no-such-folder/report.pdf"));
  printer.setOutputFileName(pdf);
  EXPECT_EQ(ErrorOf([&] { PrintReportOn(printer, ReportText(3), ReportFont(), ReportTabStop); }),
            "Printer selected is not valid");
  EXPECT_FALSE(QFileInfo::exists(pdf));
}

TEST(PrintReportWithoutCups, NoPrintServerMeansNoDefaultPrinter) {
  const QTemporaryDir folder;
  setenv("CUPS_SERVER", folder.filePath("no-such-socket").toLocal8Bit().constData(), 1);
  unsetenv("PRINTER");
  unsetenv("LPDEST");
  // Never print on a real printer: libcups keeps the first server a process reached.
  ASSERT_TRUE(QPrinterInfo::defaultPrinter().isNull())
      << "this process reached a print server before; run the test in a process of its own";
  EXPECT_EQ(ErrorOf([] { PrintReport(ReportText(2), ReportFont(), ReportTabStop); }),
            "There is no default printer currently selected");
}

// ---- Printing on a CUPS queue ----------------------------------------------------------------

using PrintOnCupsTest = PrivateCupsdTest;

TEST_F(PrintOnCupsTest, AQueueThatIsNotTheDefaultIsNotUsed) {
  StartCupsd(/*makeDefault=*/false);
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_EQ(QPrinterInfo::availablePrinterNames(), QStringList{Queue})
      << "this process reached another print server before; run the test in a process of its own";
  EXPECT_EQ(ErrorOf([] { PrintReport(ReportText(2), ReportFont(), ReportTabStop); }),
            "There is no default printer currently selected");
  EXPECT_EQ(AllJobs(), QStringList{});
}

TEST_F(PrintOnCupsTest, OneJobTitledRoundReportArrivesWithAllItsPages) {
  StartCupsd();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_EQ(QPrinterInfo::defaultPrinterName(), Queue)
      << "this process reached another print server before; run the test in a process of its own";

  const int lineCount = 200;
  const int printed = PrintReport(ReportText(lineCount), ReportFont(), ReportTabStop);
  ASSERT_GE(printed, 2);

  const QList<TLoggedJob> jobs = WaitForFinishedJobs(1);
  ASSERT_EQ(jobs.size(), 1) << "jobs: " << AllJobs().join('\n').toStdString();
  EXPECT_EQ(jobs[0].name, "Round Report");
  EXPECT_EQ(jobs[0].pages, printed);
  EXPECT_EQ(AllJobs().size(), 1);

  const QStringList pdfs = OutputPdfs();
  ASSERT_EQ(pdfs.size(), 1);
  EXPECT_EQ(QFileInfo(pdfs[0]).fileName(), "Round_Report.pdf");
  EXPECT_EQ(PdfInfo(pdfs[0], "Pages").toInt(), printed);

  // cups-pdf's own PDF carries no text; the document as sent, kept in the spool, does.
  const QStringList spooled = SpooledDocuments();
  ASSERT_EQ(spooled.size(), 1);
  QStringList lines;
  for (const TPrintedPage& page : PrintedPages(spooled[0])) lines += page.Lines();
  EXPECT_EQ(lines, PrintedLines(1, lineCount));
}

TEST_F(PrintOnCupsTest, AQueueThatRefusesJobsIsReportedAndNothingIsPrinted) {
  StartCupsd();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_EQ(QPrinterInfo::defaultPrinterName(), Queue)
      << "this process reached another print server before; run the test in a process of its own";
  ASSERT_EQ(QProcess::execute(QStringLiteral("cupsreject"), {Queue}), 0);
  EXPECT_EQ(ErrorOf([] { PrintReport(ReportText(2), ReportFont(), ReportTabStop); }),
            "Printer selected is not valid");
  EXPECT_EQ(AllJobs(), QStringList{});
}

TEST_F(PrintOnCupsTest, AQueueGoneBeforeThePrintIsNotValid) {
  StartCupsd();
  if (IsSkipped() || HasFatalFailure()) return;
  QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
  ASSERT_EQ(printer.printerName(), Queue)
      << "this process reached another print server before; run the test in a process of its own";
  ASSERT_EQ(QProcess::execute(QStringLiteral("lpadmin"), {QStringLiteral("-x"), Queue}), 0);
  EXPECT_EQ(ErrorOf([&] { PrintReportOn(printer, ReportText(2), ReportFont(), ReportTabStop); }),
            "Printer selected is not valid");
  EXPECT_TRUE(LoggedJobs().isEmpty());
}

}  // namespace
