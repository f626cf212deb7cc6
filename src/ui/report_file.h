// The report as a text file: the pane's text, every paragraph ending in CR LF, nothing added.
#pragma once

#include <QString>

class QTextDocument;

// The report pane's whole text, paragraphs joined by '\n', every character the user typed kept
// as typed (no-break spaces included).
QString ReportPlainText(const QTextDocument& pane);

// Writes `text` (paragraphs separated by '\n') to `fileName` as UTF-8, every paragraph break
// written as CR LF, nothing added before or after, whatever the name. The text goes to a
// temporary file beside `fileName` that replaces it only once completely written, so a failure
// leaves a previous file as it was and no partial file behind.
// Throws TWorkbenchError "Cannot create file <full path>" or "Failed to Save Stream".
void SaveReportText(const QString& text, const QString& fileName);
