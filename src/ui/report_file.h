// The report as a text file: the pane's text, every paragraph ending in CR LF, nothing added.
#pragma once

#include <QString>

class QTextDocument;

// The report pane's whole text, paragraphs joined by '\n', every character the user typed kept
// as typed (no-break spaces included).
QString ReportPlainText(const QTextDocument& pane);

// Writes `text` (paragraphs separated by '\n') to `fileName` as UTF-8, every paragraph break
// written as CR LF, nothing added before or after, whatever the name. A new or plain file is
// replaced whole by a temporary file beside it, once that is completely written, so a failure
// leaves a previous file as it was and no partial file behind; the replacing file keeps the
// permission bits and, where the system allows, the owner and group of the one it replaces.
// A special file (FIFO, device), a file with several hard links and a file in a folder that
// cannot be written to are written in place: a failure there leaves what was written before it.
// Throws TWorkbenchError "Cannot create file <full path>" or "Failed to Save Stream".
void SaveReportText(const QString& text, const QString& fileName);
