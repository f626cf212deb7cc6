// Shared pieces of the report export tests: files read back byte for byte, printed PDFs read back
// with poppler's tools (pdftotext -bbox, pdfinfo), report panes filled as the window fills them.
#pragma once

#include <QFile>
#include <QFont>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "core/errors.h"
#include "qt_printers.h"
#include "ui/report_rich_edit.h"

inline QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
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

// For the life of the object the process meets the file system as an ordinary user: root, who
// may write anywhere, takes the effective user and group "nobody" (65534); anyone else stays
// who they are. What the ordinary user is to reach must be open to others.
class TOrdinaryUser {
 public:
  TOrdinaryUser() : wasRoot_(geteuid() == 0) {
    if (wasRoot_) {
      EXPECT_EQ(setegid(65534), 0);
      EXPECT_EQ(seteuid(65534), 0);
    }
  }
  ~TOrdinaryUser() {
    if (wasRoot_) {
      EXPECT_EQ(seteuid(0), 0);
      EXPECT_EQ(setegid(0), 0);
    }
  }
  TOrdinaryUser(const TOrdinaryUser&) = delete;
  TOrdinaryUser& operator=(const TOrdinaryUser&) = delete;

 private:
  bool wasRoot_;
};

inline struct stat StatusOf(const QString& path) {
  struct stat status {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
  return status;
}

// A character device that takes every byte and one that fails every write with ENOSPC: nodes
// of their own in `folder` where this process may make them (root), the system's otherwise.
inline std::pair<QString, QString> NullAndFullDevices(const QString& folder) {
  if (geteuid() != 0) return {QStringLiteral("/dev/null"), QStringLiteral("/dev/full")};
  const QString null = folder + QStringLiteral("/null-device");
  const QString full = folder + QStringLiteral("/full-device");
  EXPECT_EQ(::mknod(QFile::encodeName(null).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
  EXPECT_EQ(::mknod(QFile::encodeName(full).constData(), S_IFCHR | 0666, makedev(1, 7)), 0);
  return {null, full};
}

// The report pane's tab stop and a font every test machine has (fonts-dejavu-core).
constexpr qreal ReportTabStop = 130;
inline QFont ReportFont() { return QFont(QStringLiteral("DejaVu Sans"), 8); }

// A report pane as the window sets it up (font, one tab stop at 130 pt) holding `text`, typed
// in at its end.
class TTestPane : public TReportRichEdit {
 public:
  explicit TTestPane(const QString& text = QString()) : TReportRichEdit(nullptr) {
    setFont(ReportFont());
    SetTabStop(ReportTabStop);
    QTextCursor cursor(document());
    cursor.insertText(text);
  }
};

// Report lines "RoundLine<n>\t<n * 7>" as the pane holds them, and as pdftotext reads them.
inline QString ReportLines(int lines) {
  QString text;
  for (int n = 1; n <= lines; ++n) text += QStringLiteral("RoundLine%1\t%2\n").arg(n).arg(n * 7);
  return text;
}
inline QStringList PrintedLines(int from, int to) {
  QStringList lines;
  for (int n = from; n <= to; ++n) lines << QStringLiteral("RoundLine%1 %2").arg(n).arg(n * 7);
  return lines;
}

// ---- Printed PDFs ----------------------------------------------------------------------------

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
  static bool SameLine(const TPrintedWord& a, const TPrintedWord& b) { return qAbs(a.top - b.top) < 0.5; }
};

// The standard output of a tool that must succeed.
inline QString Output(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000) || process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed on " << arguments.join(' ').toStdString();
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

inline QList<TPrintedPage> PrintedPages(const QString& pdf) {
  static const QRegularExpression pageTag(QStringLiteral("<page width=\"([-\\d.]+)\" height=\"([-\\d.]+)\">"));
  static const QRegularExpression wordTag(QStringLiteral(
      "<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\" xMax=\"([-\\d.]+)\" yMax=\"[-\\d.]+\">(.*)</word>"));
  QList<TPrintedPage> pages;
  for (const QString& line : Output("pdftotext", {"-bbox", pdf, "-"}).split('\n')) {
    if (const auto page = pageTag.match(line); page.hasMatch()) {
      pages.append({page.captured(1).toDouble(), page.captured(2).toDouble(), {}});
    } else if (const auto word = wordTag.match(line); word.hasMatch() && !pages.isEmpty()) {
      pages.last().words.append(
          {word.captured(1).toDouble(), word.captured(2).toDouble(), word.captured(3).toDouble(), word.captured(4)});
    }
  }
  // pdftotext lists a page's words column by column; put them in reading order.
  for (TPrintedPage& page : pages) {
    std::stable_sort(page.words.begin(), page.words.end(), [](const TPrintedWord& a, const TPrintedWord& b) {
      return TPrintedPage::SameLine(a, b) ? a.x < b.x : a.top < b.top;
    });
  }
  return pages;
}

// All lines of a printed PDF, page after page.
inline QStringList PrintedText(const QString& pdf) {
  QStringList lines;
  for (const TPrintedPage& page : PrintedPages(pdf)) lines += page.Lines();
  return lines;
}

inline QString PdfInfo(const QString& pdf, const QString& key) {
  const QRegularExpression field(QStringLiteral("^%1:\\s*(.*)$").arg(key), QRegularExpression::MultilineOption);
  return field.match(Output("pdfinfo", {pdf})).captured(1).trimmed();
}
