// The report file: the pane's text byte for byte, CR LF after every paragraph, written whole or
// not at all.
#include "ui/report_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "report_test_support.h"

namespace {

class ReportFileTest : public ::testing::Test {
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

TEST_F(ReportFileTest, WritesThePaneTextWithEveryParagraphEndingInCrLf) {
  const TSaveCase cases[] = {
      {"validation and benchmark lines", "RoundExtendedTern2\tPassed\nRoundDoubleTern2\t1234\n",
       "RoundExtendedTern2\tPassed\r\nRoundDoubleTern2\t1234\r\n"},
      {"empty report", "", ""},
      {"typed text after the last line break", "RoundSingleTern2\tPassed\nnote typed here",
       "RoundSingleTern2\tPassed\r\nnote typed here"},
      {"empty paragraphs typed in", "\n\nA\tFailed\n\n", "\r\n\r\nA\tFailed\r\n\r\n"},
      {"typed text beyond ASCII, as UTF-8", "Gr\u00f6\u00dfe \u20ac\u00a0\n",
       "Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac\xc2\xa0\r\n"},
  };
  for (const TSaveCase& c : cases) {
    const QString path = Path(QStringLiteral("RoundBenchReportPX.Txt"));
    SaveReportText(c.paneText, path);
    EXPECT_EQ(ReadFile(path), c.bytes) << c.what;
  }
}

TEST_F(ReportFileTest, ThePaneTextKeepsEverythingTyped) {
  // A no-break space and a line broken within its paragraph (Shift+Enter) as typed into the pane.
  TTestPane pane(QStringLiteral("A\tPassed\n"));
  QTextCursor cursor(pane.document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(QStringLiteral("x\u00a0y"));
  cursor.insertText(QString(QChar::LineSeparator));
  cursor.insertText(QStringLiteral("z"));
  EXPECT_EQ(ReportPlainText(*pane.document()), QStringLiteral("A\tPassed\nx\u00a0y\nz"));
  EXPECT_EQ(ReportPlainText(*TTestPane().document()), QString());
}

TEST_F(ReportFileTest, TheNameNeverChangesTheFormat) {
  const QString text = QStringLiteral("RoundExtendedTern2\tPassed\n");
  for (const QString& name : {QStringLiteral("report"), QStringLiteral("report.csv"),
                              QStringLiteral("report.TXT.bak")}) {
    SaveReportText(text, Path(name));
    EXPECT_EQ(ReadFile(Path(name)), "RoundExtendedTern2\tPassed\r\n") << name.toStdString();
  }
  // Exactly the names given: no extension added, no temporary file left.
  EXPECT_EQ(Files(), (QStringList{"report", "report.TXT.bak", "report.csv"}));
}

TEST_F(ReportFileTest, ReplacesALongerFileWhole) {
  const QString path = Path(QStringLiteral("report.txt"));
  WriteFile(path, QByteArray(5000, 'x'));
  SaveReportText(QStringLiteral("A\tPassed\n"), path);
  EXPECT_EQ(ReadFile(path), "A\tPassed\r\n");
  EXPECT_EQ(Files(), QStringList{"report.txt"});
}

// Folders that cannot be written even by root, who ignores permission bits.
TEST_F(ReportFileTest, AFileThatCannotBeCreatedIsReportedWithItsFullPath) {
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

TEST_F(ReportFileTest, AWriteErrorKeepsThePreviousFileAndLeavesNoPartialFile) {
  const QString path = Path(QStringLiteral("report.txt"));
  const QByteArray previous = "RoundExtendedTern2\tPassed\r\n";
  WriteFile(path, previous);
  const QString longReport = QStringLiteral("RoundDoubleTern2\t1234\n").repeated(400);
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

}  // namespace
