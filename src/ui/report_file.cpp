#include "ui/report_file.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QTextDocument>

#include "core/errors.h"

QString ReportPlainText(const QTextDocument& pane) {
  // The raw text, not toPlainText(), which turns no-break spaces into blanks. Paragraphs are
  // separated by U+2029 there, and Shift+Enter breaks a line within one with U+2028.
  QString text = pane.toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return text;
}

void SaveReportText(const QString& text, const QString& fileName) {
  QString lines = text;
  lines.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  const QByteArray bytes = lines.toUtf8();

  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) {
    throw TWorkbenchError(
        QStringLiteral("Cannot create file %1").arg(QFileInfo(fileName).absoluteFilePath()).toStdString());
  }
  // flush() before commit(): QSaveFile::commit() does not notice a write error that only the
  // final flush of its buffer meets, and would rename the short file over the old one. A
  // cancelled QSaveFile discards its temporary file and leaves the old file alone.
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    file.cancelWriting();
    throw TWorkbenchError("Failed to Save Stream");
  }
  if (!file.commit()) throw TWorkbenchError("Failed to Save Stream");
}
