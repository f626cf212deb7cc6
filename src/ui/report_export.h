// The report leaves the program here: saved as a text file or printed. Both take the report
// pane's current text, edits typed into it included, and change nothing in the pane.
#pragma once

#include <QString>

class QFont;
class QPrinter;

// The document name of every print job: the title the print queue shows.
inline const QString ReportDocumentName = QStringLiteral("Round Report");

// Writes `paneText` (the pane's plain text, paragraphs separated by '\n') to `fileName` as
// UTF-8, every paragraph break written as CR LF, nothing added before or after. The text goes
// to a temporary file beside `fileName` that replaces it only once completely written, so a
// failure leaves a previous file as it was and no partial file behind.
// Throws TWorkbenchError "Cannot create file <full path>" or "Failed to Save Stream".
void SaveReportText(const QString& paneText, const QString& fileName);

// Prints `paneText` as one job on the default printer (see PrintReportOn); returns the pages.
// Throws TWorkbenchError "There is no default printer currently selected" when there is none.
int PrintReport(const QString& paneText, const QFont& font, qreal tabStopPoints);

// Prints `paneText` on `printer` as one job named ReportDocumentName: laid out in `font` with
// one tab stop at `tabStopPoints`, over the whole printable area of each page, with no margins,
// header or page numbers of its own, a new page whenever one is full. An empty text gives one
// blank page. Returns the number of pages printed.
// Throws TWorkbenchError "Printer selected is not valid" when the printer cannot be opened or,
// for a CUPS queue, when the print server refuses the job.
int PrintReportOn(QPrinter& printer, const QString& paneText, const QFont& font,
                  qreal tabStopPoints);
