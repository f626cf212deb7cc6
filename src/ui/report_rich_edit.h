// The report pane: an editable plain-text pane, one report line per paragraph.
//
// Its capacity is 65,536 characters, the classic rich-text control's default, each line break
// counting as one character (the control stores a paragraph break as one). AppendLine refuses a
// line that does not fit whole and appends nothing, so the report never ends in a partial line.
// Typing, pasting and dropping stop at the capacity too, as in the classic control: a key that
// would go past it is refused with a beep, pasted or dropped text is cut to the room left.
#pragma once

#include <QList>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextOption>

class TReportRichEdit : public QTextEdit {
  Q_OBJECT

 public:
  static constexpr int Capacity = 65536;

  explicit TReportRichEdit(QWidget* parent);

  // Characters held, a line break counting as one.
  int TextLength() const;

  // Appends `line` as the new last line: when the last line is empty the line and a line break
  // go there; when the user left text without a final line break, a line break and the line
  // follow it. Throws TWorkbenchError("RichEdit line insertion error") when it does not fit.
  // The pane then scrolls so that the new line is visible.
  void AppendLine(const QString& line);

  // Makes `points` (from the left edge) the one tab stop of every paragraph of the pane. New
  // paragraphs take it from the one they are split from, and emptying the pane keeps it, as the
  // classic control keeps the format of its final paragraph mark.
  void SetTabStop(qreal points);

  // Empties the pane; the one paragraph left keeps the pane's tab stop. No other formatting.
  void clear();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  // Characters that may replace the current selection without passing the capacity.
  int Room() const;
  void ScrollIntoView(const QTextBlock& block);
  void ApplyTabStop();

  QList<QTextOption::Tab> tabStops_;
};
