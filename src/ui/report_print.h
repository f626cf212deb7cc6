// The report on paper: one print job of the pane's text, laid out as the pane lays it out.
#pragma once

#include <QString>

class QPrinter;
class QTextDocument;

// The document name of every print job: the title the print queue shows.
inline const QString ReportDocumentName = QStringLiteral("Round Report");

// Prints the pane's document as one job on the default printer (see PrintReportOn); returns
// the pages printed.
// Throws TWorkbenchError "There is no default printer currently selected" when there is none.
int PrintReport(const QTextDocument& pane);

// Prints the pane's document on `printer` as one job named ReportDocumentName: its text in the
// pane's font with the pane's tab stop, over the whole printable area of each page, with no
// margins, header or page numbers of its own, a new page whenever one is full. An empty report
// gives one blank page. Returns the pages printed.
// Throws TWorkbenchError "Printer selected is not valid" when the printer cannot be opened or,
// for a CUPS queue, when the print server refuses the job.
int PrintReportOn(QPrinter& printer, const QTextDocument& pane);
