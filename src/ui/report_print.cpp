#include "ui/report_print.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

#include <cups/cups.h>

#include "core/errors.h"

int PrintReport(const QTextDocument& pane) {
  // QPrinter quietly takes the first queue when there is no default: ask CUPS for the default.
  const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
  if (defaultPrinter.isNull()) throw TWorkbenchError("There is no default printer currently selected");
  QPrinter printer(defaultPrinter, QPrinter::HighResolution);
  return PrintReportOn(printer, pane);
}

int PrintReportOn(QPrinter& printer, const QTextDocument& pane) {
  printer.setDocName(ReportDocumentName);
  // The whole printable area: the device's own unprintable margins, nothing more.
  QPageLayout layout = printer.pageLayout();
  layout.setMode(QPageLayout::StandardMode);
  layout.setMargins(layout.minimumMargins());
  printer.setPageLayout(layout);
  if (!printer.isValid()) throw TWorkbenchError("Printer selected is not valid");

  // A copy of the pane's document keeps its font and the tab stop of every paragraph. Laid out
  // for the printer itself and paginated to its page rectangle, it is printed as it stands,
  // without the margins and page numbers that QTextDocument::print adds to an unpaginated one.
  // Tab stops are screen pixels, which the layout scales to the printer's resolution.
  const std::unique_ptr<QTextDocument> document(pane.clone());
  document->documentLayout()->setPaintDevice(&printer);
  document->setDocumentMargin(0);
  // A report ends with a line break: the empty paragraph after it only holds the caret and
  // must not push a full last page's worth of lines onto a blank page.
  if (document->blockCount() > 1 && document->lastBlock().length() == 1) {
    QTextCursor caretLine(document.get());
    caretLine.movePosition(QTextCursor::End);
    caretLine.deletePreviousChar();
  }
  const QRectF page = printer.pageRect(QPrinter::DevicePixel);
  document->setPageSize(page.size());

  QPainter painter;
  if (!painter.begin(&printer)) throw TWorkbenchError("Printer selected is not valid");
  const int pages = document->pageCount();
  for (int index = 0; index < pages; ++index) {
    if (index > 0) printer.newPage();
    const QRectF view(0, index * page.height(), page.width(), page.height());
    painter.save();
    painter.translate(0, -view.top());
    document->drawContents(&painter, view);
    painter.restore();
  }
  painter.end();
  // A native printer is a CUPS queue. Qt hands it the finished job when the painter ends and
  // drops CUPS's answer, so a queue that refuses the job (or is gone) would lose it without a
  // word. That submission is this thread's last CUPS request: its status is the last error.
  if (printer.outputFormat() == QPrinter::NativeFormat && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
    throw TWorkbenchError("Printer selected is not valid");
  }
  return pages;
}
