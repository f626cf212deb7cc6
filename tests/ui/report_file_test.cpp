// The report file: the pane's text byte for byte, CR LF after every paragraph, written whole or
// not at all.
#include "ui/report_file.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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
       "Gr\xc3\xb6\xc3\x9f"
       "e \xe2\x82\xac\xc2\xa0\r\n"},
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
  for (const QString& name :
       {QStringLiteral("report"), QStringLiteral("report.csv"), QStringLiteral("report.TXT.bak")}) {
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

// A replace keeps the permission bits (set-id bits too), the owner and group where the system
// lets this process give them (root: any; anyone else: only their own, so that part needs
// root), and every hard link: a file with two names is one file afterwards still.
TEST_F(ReportFileTest, AReplacedFileKeepsItsPermissionsOwnerAndHardLinks) {
  const QString path = Path(QStringLiteral("report.txt"));
  WriteFile(path, "old");
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 02640), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
  }
  SaveReportText(QStringLiteral("A\tPassed\n"), path);
  EXPECT_EQ(ReadFile(path), "A\tPassed\r\n");
  const struct stat replaced = StatusOf(path);
  EXPECT_EQ(replaced.st_mode & 07777, 02640u);
  if (root) {
    EXPECT_EQ(replaced.st_uid, 65534u);
    EXPECT_EQ(replaced.st_gid, 65534u);
  }

  const QString other = Path(QStringLiteral("other-name.txt"));
  ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
  SaveReportText(QStringLiteral("B\tFailed\n"), path);
  EXPECT_EQ(ReadFile(other), "B\tFailed\r\n");
  EXPECT_EQ(StatusOf(path).st_ino, StatusOf(other).st_ino);
  EXPECT_EQ(StatusOf(path).st_nlink, 2u);
  EXPECT_EQ(Files(), (QStringList{"other-name.txt", "report.txt"}));
}

// A FIFO and devices are written into and stay what they are; a write error is reported as
// always. A FIFO without a reader cannot take the report: that is said at once, never waited on.
TEST_F(ReportFileTest, SpecialFilesAreWrittenIntoAndStayWhatTheyAre) {
  const auto [null, full] = NullAndFullDevices(folder_.path());
  SaveReportText(QStringLiteral("A\tPassed\n"), null);
  EXPECT_TRUE(S_ISCHR(StatusOf(null).st_mode));
  EXPECT_EQ(ErrorOf([&] { SaveReportText(QStringLiteral("A\tPassed\n"), full); }), "Failed to Save Stream");
  EXPECT_TRUE(S_ISCHR(StatusOf(full).st_mode));

  const QString fifo = Path(QStringLiteral("pipe"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_EQ(ErrorOf([&] { SaveReportText(QStringLiteral("A\tPassed\n"), fifo); }),
            "Cannot create file " + fifo.toStdString());
  const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  SaveReportText(QStringLiteral("A\tPassed\nB\t12\n"), fifo);
  char received[64] = {};
  EXPECT_EQ(::read(reader, received, sizeof received), 16);
  ::close(reader);
  EXPECT_EQ(QByteArray(received), "A\tPassed\r\nB\t12\r\n");
  EXPECT_TRUE(S_ISFIFO(StatusOf(fifo).st_mode));
  EXPECT_EQ(Files(), QStringList{});  // no plain file took the place of one, none was left beside them
}

// In a folder that the user cannot write to, no file can be created or replaced, but a file
// there that the user may write is written in place: the same file, emptied first. A file the
// user may not write is reported as before and left alone.
TEST_F(ReportFileTest, InAFolderThatCannotBeWrittenAWritableFileIsWrittenInPlace) {
  ASSERT_TRUE(QFile::setPermissions(
      folder_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
  const QString locked = Path(QStringLiteral("locked"));
  ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("locked")));
  const QString writable = locked + QStringLiteral("/report.txt");
  const QString readOnly = locked + QStringLiteral("/kept.txt");
  WriteFile(writable, QByteArray(5000, 'x'));
  WriteFile(readOnly, "kept");
  ASSERT_EQ(::chmod(QFile::encodeName(writable).constData(), 0666), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
  const ino_t inode = StatusOf(writable).st_ino;
  {
    TOrdinaryUser user;
    SaveReportText(QStringLiteral("A\tPassed\n"), writable);
    EXPECT_EQ(ErrorOf([&] { SaveReportText(QStringLiteral("A\tPassed\n"), readOnly); }),
              "Cannot create file " + readOnly.toStdString());
    EXPECT_EQ(ErrorOf([&] { SaveReportText(QStringLiteral("A\tPassed\n"), locked + "/new.txt"); }),
              "Cannot create file " + locked.toStdString() + "/new.txt");
  }
  EXPECT_EQ(ReadFile(writable), "A\tPassed\r\n");
  EXPECT_EQ(StatusOf(writable).st_ino, inode);
  EXPECT_EQ(ReadFile(readOnly), "kept");
  EXPECT_EQ(QDir(locked).entryList(QDir::Files | QDir::Hidden), (QStringList{"kept.txt", "report.txt"}));
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0755), 0);  // for the clean-up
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
