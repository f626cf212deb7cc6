#include "ui/report_export.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextOption>

#include <cups/cups.h>

#include "core/errors.h"

namespace {

[[noreturn]] void Fail(const QString& message) { throw TWorkbenchError(message.toStdString()); }

}  // namespace

void SaveReportText(const QString& paneText, const QString& fileName) {
  QString text = paneText;
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  const QByteArray bytes = text.toUtf8();

  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) {
    Fail(QStringLiteral("Cannot create file %1").arg(QFileInfo(fileName).absoluteFilePath()));
  }
  // flush() before commit(): QSaveFile::commit() does not notice a write error that only the
  // final flush of its buffer meets, and would rename the short file over the old one. A
  // cancelled QSaveFile discards its temporary file and leaves the old file alone.
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    file.cancelWriting();
    Fail(QStringLiteral("Failed to Save Stream"));
  }
  if (!file.commit()) Fail(QStringLiteral("Failed to Save Stream"));
}

int PrintReport(const QString& paneText, const QFont& font, qreal tabStopPoints) {
  // QPrinter quietly takes the first queue when there is no default: ask CUPS for the default.
  const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
  if (defaultPrinter.isNull()) Fail(QStringLiteral("There is no default printer currently selected"));
  QPrinter printer(defaultPrinter, QPrinter::HighResolution);
  return PrintReportOn(printer, paneText, font, tabStopPoints);
}

int PrintReportOn(QPrinter& printer, const QString& paneText, const QFont& font,
                  qreal tabStopPoints) {
  printer.setDocName(ReportDocumentName);
  // The whole printable area: the device's own unprintable margins, nothing more.
  QPageLayout layout = printer.pageLayout();
  layout.setMode(QPageLayout::StandardMode);
  layout.setMargins(layout.minimumMargins());
  printer.setPageLayout(layout);
  if (!printer.isValid()) Fail(QStringLiteral("Printer selected is not valid"));

  // Laid out for the printer itself, paginated to its page rectangle: with a page size of its
  // own the document is printed as it stands, without the margins and page numbers that
  // QTextDocument::print adds to an unpaginated one.
  QTextDocument document;
  document.documentLayout()->setPaintDevice(&printer);
  document.setDefaultFont(font);
  document.setDocumentMargin(0);
  // A report ends with a line break: the empty paragraph after it only holds the caret and
  // must not push a full last page's worth of lines onto a blank page.
  document.setPlainText(paneText.endsWith(QLatin1Char('\n')) ? paneText.chopped(1) : paneText);
  // One paragraph tab stop, as the pane has. Tab positions are pixels at 96 dpi, scaled to the
  // device by the layout.
  QTextBlockFormat tabStop;
  tabStop.setTabPositions({QTextOption::Tab(tabStopPoints * 96.0 / 72.0, QTextOption::LeftTab)});
  QTextCursor everything(&document);
  everything.select(QTextCursor::Document);
  everything.mergeBlockFormat(tabStop);
  const QRectF page = printer.pageRect(QPrinter::DevicePixel);
  document.setPageSize(page.size());

  QPainter painter;
  if (!painter.begin(&printer)) Fail(QStringLiteral("Printer selected is not valid"));
  const int pages = document.pageCount();
  for (int index = 0; index < pages; ++index) {
    if (index > 0) printer.newPage();
    const QRectF view(0, index * page.height(), page.width(), page.height());
    painter.save();
    painter.translate(0, -view.top());
    document.drawContents(&painter, view);
    painter.restore();
  }
  painter.end();
  // A native printer is a CUPS queue. Qt hands it the finished job when the painter ends and
  // drops CUPS's answer, so a queue that refuses the job (or is gone) would lose it without a
  // word. That submission is this thread's last CUPS request: its status is the last error.
  if (printer.outputFormat() == QPrinter::NativeFormat &&
      cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
    Fail(QStringLiteral("Printer selected is not valid"));
  }
  return pages;
}
