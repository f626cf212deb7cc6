#include "ui/report_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextDocument>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/errors.h"

namespace {

[[noreturn]] void ThrowCannotCreate(const QString& fileName) {
  throw TWorkbenchError(
      QStringLiteral("Cannot create file %1").arg(QFileInfo(fileName).absoluteFilePath()).toStdString());
}

[[noreturn]] void ThrowFailedToSave() { throw TWorkbenchError("Failed to Save Stream"); }

// Writes into the existing file itself: opened for writing and emptied (a FIFO or a device is
// not emptied, it takes the bytes as they come). The open does not wait for a FIFO's reader:
// without one it fails at once, as the window would otherwise hang. A write error leaves what
// was written before it.
void WriteInPlace(const QByteArray& bytes, const QString& fileName) {
  const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) ThrowCannotCreate(fileName);
  // Blocking from here on: a FIFO's reader may take the text more slowly than it is written.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  QFile file;
  if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    ThrowCannotCreate(fileName);
  }
  if (file.write(bytes) != bytes.size() || !file.flush()) ThrowFailedToSave();
  file.close();
}

// The replacing file takes over what it can of the one it replaces: its permission bits (set-id
// and sticky bits included), its owner and group where this process may give them (root may,
// others may keep only a group they belong to), or else the group alone.
void TakeOverAttributes(int fd, const struct stat& previous) {
  if (::fchown(fd, previous.st_uid, previous.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), previous.st_gid);
  (void)::fchmod(fd, previous.st_mode & 07777);  // after the owner: a change of owner clears set-id bits
}

// Writes a new file beside the chosen one and renames it over the chosen one once completely
// written, so a failure leaves a previous file as it was and no partial file behind.
void ReplaceWhole(const QByteArray& bytes, const QString& fileName, const std::optional<struct stat>& previous) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) ThrowCannotCreate(fileName);
  if (previous) TakeOverAttributes(file.handle(), *previous);
  // flush() before commit(): QSaveFile::commit() does not notice a write error that only the
  // final flush of its buffer meets, and would rename the short file over the old one. A
  // cancelled QSaveFile discards its temporary file and leaves the old file alone.
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    file.cancelWriting();
    ThrowFailedToSave();
  }
  if (!file.commit()) ThrowFailedToSave();
}

bool FolderWritable(const QString& fileName) {
  const QByteArray folder = QFile::encodeName(QFileInfo(fileName).absolutePath());
  return ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace

QString ReportPlainText(const QTextDocument& pane) {
  // The raw text, not toPlainText(), which turns no-break spaces into blanks. Paragraphs are
  // separated by U+2029 there, and Shift+Enter breaks a line within one with U+2028.
  QString text = pane.toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return text;
}

// A new file and a plain file are replaced whole. What a replace cannot keep, the file is
// written in place for: a FIFO, a device or another special file stays what it is (a rename
// would put a plain file in its place); a file with several hard links stays one file under all
// its names; a file in a folder this process may not write to (no file can be created beside
// it) is still written when the file itself is writable.
void SaveReportText(const QString& text, const QString& fileName) {
  QString lines = text;
  lines.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  const QByteArray bytes = lines.toUtf8();

  // Symbolic links are followed, as QSaveFile follows them to the file it replaces.
  const QString target = QFileInfo(fileName).exists() ? QFileInfo(fileName).canonicalFilePath() : fileName;
  struct stat status {};
  if (::stat(QFile::encodeName(target).constData(), &status) != 0) {
    ReplaceWhole(bytes, fileName, std::nullopt);
    return;
  }
  if (!S_ISREG(status.st_mode) || status.st_nlink > 1 || !FolderWritable(target)) {
    WriteInPlace(bytes, fileName);
    return;
  }
  ReplaceWhole(bytes, fileName, status);
}
