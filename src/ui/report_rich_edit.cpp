#include "ui/report_rich_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QtMath>

#include "core/errors.h"

TReportRichEdit::TReportRichEdit(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(false);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTabChangesFocus(true);  // Tab leaves the pane, as it leaves every other field
}

int TReportRichEdit::TextLength() const {
  // characterCount() counts every paragraph separator, the last block's included.
  return document()->characterCount() - 1;
}

void TReportRichEdit::AppendLine(const QString& line) {
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  const bool lastLineEmpty = cursor.block().length() == 1;
  const QString insertion = lastLineEmpty ? line + QLatin1Char('\n') : QLatin1Char('\n') + line;
  if (TextLength() + insertion.size() > Capacity) throw TWorkbenchError("RichEdit line insertion error");
  cursor.insertText(insertion, QTextCharFormat());
  // The cursor ends after the insertion: on the empty last line, or at the end of the new line.
  ScrollIntoView(lastLineEmpty ? cursor.block().previous() : cursor.block());
}

// The pane has no scroll bars, so it scrolls by itself, and only here: the user's caret and
// whatever the user scrolled to between appends stay as they are.
void TReportRichEdit::ScrollIntoView(const QTextBlock& block) {
  const QRectF rect = document()->documentLayout()->blockBoundingRect(block);
  QScrollBar* bar = verticalScrollBar();
  const int top = qFloor(rect.top());
  const int bottom = qCeil(rect.bottom());
  const int visible = viewport()->height();
  if (bottom > bar->value() + visible) bar->setValue(bottom - visible);
  if (top < bar->value()) bar->setValue(top);  // a line taller than the pane shows its start
}

// The document layout takes a paragraph's tab stops from its block format only (the default text
// option's tabs are overridden by it), so the stop goes on the paragraphs themselves.
void TReportRichEdit::SetTabStop(qreal points) {
  tabStops_ = {QTextOption::Tab(points * logicalDpiX() / 72.0, QTextOption::LeftTab)};
  ApplyTabStop();
}

void TReportRichEdit::clear() {
  QTextEdit::clear();
  ApplyTabStop();
}

void TReportRichEdit::ApplyTabStop() {
  if (tabStops_.isEmpty()) return;
  const bool undo = document()->isUndoRedoEnabled();
  // Both callers follow an emptying, which has cleared the undo history anyway; without undo the
  // user's Ctrl+Z cannot take the stop away.
  document()->setUndoRedoEnabled(false);
  QTextCursor cursor(document());
  cursor.select(QTextCursor::Document);
  QTextBlockFormat format;
  format.setTabPositions(tabStops_);
  cursor.mergeBlockFormat(format);
  document()->setUndoRedoEnabled(undo);
}

int TReportRichEdit::Room() const {
  const QTextCursor cursor = textCursor();
  return qMax(0, Capacity - TextLength() + (cursor.selectionEnd() - cursor.selectionStart()));
}

void TReportRichEdit::keyPressEvent(QKeyEvent* event) {
  int typed = 0;
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
    typed = 1;
  else if (!event->text().isEmpty() && event->text().front().isPrint())
    typed = static_cast<int>(event->text().size());
  if (typed > Room()) {
    QApplication::beep();
    event->accept();
    return;
  }
  QTextEdit::keyPressEvent(event);
}

void TReportRichEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (event->commitString().size() <= Room()) {
    QTextEdit::inputMethodEvent(event);
    return;
  }
  QInputMethodEvent cut(event->preeditString(), event->attributes());
  cut.setCommitString(event->commitString().left(Room()), event->replacementStart(), event->replacementLength());
  QTextEdit::inputMethodEvent(&cut);
}

// Only the plain text of what is pasted or dropped is taken, cut to the room left. It is typed in
// at the cursor rather than inserted as a document fragment: a fragment brings its own paragraph
// format and would drop the pane's tab stop from the pasted paragraphs and every line after them.
void TReportRichEdit::insertFromMimeData(const QMimeData* source) {
  if (!source->hasText()) return;
  QString text = source->text();
  text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QTextCursor cursor = textCursor();
  cursor.insertText(text.left(Room()));
  setTextCursor(cursor);
  ensureCursorVisible();
}
