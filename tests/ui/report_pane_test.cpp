// The report pane: AddReportLine's two cases, the capacity, plain text only, the tab stop.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "core/errors.h"
#include "ui/application_errors.h"
#include "ui/report_rich_edit.h"
#include "ui_test_support.h"

namespace {

class ReportPaneTest : public MainFormTest {
 protected:
  TReportRichEdit* Pane() const { return form->ReportRichEdit; }
  QString Text() const { return Pane()->toPlainText(); }

  // Types `keys` at the end of the pane, as the user would.
  void TypeAtEnd(const QString& keys) {
    Pane()->setFocus();
    Pane()->moveCursor(QTextCursor::End);
    QTest::keyClicks(Pane(), keys);
  }
};

TEST_F(ReportPaneTest, EveryAppendedLineEndsWithALineBreak) {
  form->AddReportLine("RoundExtendedTern2", "Passed");
  EXPECT_EQ(Text(), "RoundExtendedTern2\tPassed\n");
  form->AddReportLine("RoundDoubleTern2", "1234");
  EXPECT_EQ(Text(), "RoundExtendedTern2\tPassed\nRoundDoubleTern2\t1234\n");
  EXPECT_EQ(Pane()->document()->blockCount(), 3);  // two lines and the empty last one
}

TEST_F(ReportPaneTest, AfterTypedTextWithoutALineBreakTheLineIsPrecededByOne) {
  TypeAtEnd("note");
  form->AddReportLine("RoundSingleRTL", "7");
  EXPECT_EQ(Text(), "note\nRoundSingleRTL\t7");
  form->AddReportLine("RoundSingleIbis", "8");
  EXPECT_EQ(Text(), "note\nRoundSingleRTL\t7\nRoundSingleIbis\t8");
}

TEST_F(ReportPaneTest, AfterTypedTextEndingInALineBreakTheLineGoesOnTheEmptyLastLine) {
  form->AddReportLine("RoundDoubleIbis", "Failed");
  TypeAtEnd("seen by me");
  QTest::keyClick(Pane(), Qt::Key_Return);
  form->AddReportLine("RoundDoubleTern2", "Passed");
  EXPECT_EQ(Text(), "RoundDoubleIbis\tFailed\nseen by me\nRoundDoubleTern2\tPassed\n");
}

TEST_F(ReportPaneTest, ClearEmptiesThePaneAndTheNextLineStartsIt) {
  form->AddReportLine("RoundExtendedIbis", "Passed");
  TypeAtEnd("typed");
  QTest::mouseClick(form->ClearButton, Qt::LeftButton);
  EXPECT_EQ(Text(), "");
  form->AddReportLine("RoundExtendedIbis", "Passed");
  EXPECT_EQ(Text(), "RoundExtendedIbis\tPassed\n");
}

TEST_F(ReportPaneTest, ALineThatFillsThePaneExactlyFitsOneCharacterMoreDoesNot) {
  FillLeaving(10);
  const QString full = Text();
  try {
    form->AddReportLine("abcdefgh", "ij");  // 8 + 1 + 2 + 1 = 12 characters
    FAIL() << "a line longer than the room left was appended";
  } catch (const TWorkbenchError& error) {
    EXPECT_STREQ(error.what(), "RichEdit line insertion error");
  }
  EXPECT_EQ(Text(), full);              // nothing of the line went in
  form->AddReportLine("abcdef", "ij");  // exactly 10
  EXPECT_EQ(Pane()->TextLength(), TReportRichEdit::Capacity);
  EXPECT_TRUE(Text().endsWith("abcdef\tij\n"));
}

TEST_F(ReportPaneTest, AFullPaneIsReportedInTheErrorBox) {
  FillLeaving(0);
  const QString full = Text();
  EXPECT_EQ(ErrorBoxTextOf([this] { HandleEvent([this] { form->AddReportLine("RoundDoubleRTL", "1"); }); }),
            "RichEdit line insertion error.");
  EXPECT_EQ(Text(), full);
}

TEST_F(ReportPaneTest, TypingAndPastingStopAtTheCapacity) {
  FillLeaving(3);
  TypeAtEnd("abcdef");
  EXPECT_EQ(Pane()->TextLength(), TReportRichEdit::Capacity);
  EXPECT_TRUE(Text().endsWith("\nabc"));
  QTest::keyClick(Pane(), Qt::Key_Return);
  EXPECT_TRUE(Text().endsWith("\nabc"));
  // Deleting makes room again.
  QTest::keyClick(Pane(), Qt::Key_Backspace);
  QApplication::clipboard()->setText("XYZ");
  Pane()->paste();
  EXPECT_EQ(Pane()->TextLength(), TReportRichEdit::Capacity);
  EXPECT_TRUE(Text().endsWith("\nabX"));
}

TEST_F(ReportPaneTest, PastingTakesPlainTextOnly) {
  auto* data = new QMimeData;
  data->setHtml("<b>bold</b> <span style=\"color:red\">red</span>");
  data->setText("bold red");
  QApplication::clipboard()->setMimeData(data);
  Pane()->setFocus();
  Pane()->paste();
  EXPECT_EQ(Text(), "bold red");
  for (QTextBlock block = Pane()->document()->begin(); block.isValid(); block = block.next())
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      EXPECT_EQ(fragment.fragment().charFormat().fontWeight(), Pane()->document()->defaultFont().weight());
      EXPECT_FALSE(fragment.fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush));
    }
}

TEST_F(ReportPaneTest, IsAWrappingEditablePaneWithoutScrollBars) {
  EXPECT_FALSE(Pane()->acceptRichText());
  EXPECT_FALSE(Pane()->isReadOnly());
  EXPECT_EQ(Pane()->lineWrapMode(), QTextEdit::WidgetWidth);
  EXPECT_EQ(Pane()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(Pane()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  form->AddReportLine(std::string(200, 'w'), "wide");
  QApplication::processEvents();
  EXPECT_GT(Pane()->document()->begin().layout()->lineCount(), 1);
}

// The pane has no scroll bars, yet it scrolls to every appended line at once (the batch commands
// paint without handling events), also to a line that follows typed text or wraps; the user's
// caret and selection stay where they were.
TEST_F(ReportPaneTest, EveryAppendedLineIsScrolledIntoView) {
  for (int line = 0; line < 80; ++line) {
    form->AddReportLine("RoundExtendedTern" + std::to_string(line), "Passed");
    ASSERT_TRUE(NewestLineVisible(*Pane())) << "line " << line;
  }
  EXPECT_GT(Pane()->verticalScrollBar()->value(), 0);

  Pane()->setFocus();
  Pane()->moveCursor(QTextCursor::Start);
  Pane()->moveCursor(QTextCursor::NextWord, QTextCursor::KeepAnchor);
  const QTextCursor selected = Pane()->textCursor();
  form->AddReportLine(std::string(300, 'w'), "wrapped");
  EXPECT_TRUE(NewestLineVisible(*Pane()));
  TypeAtEnd("typed note");
  Pane()->setTextCursor(selected);
  form->AddReportLine("RoundSingleIbis", "after the note");
  EXPECT_TRUE(NewestLineVisible(*Pane()));
  EXPECT_TRUE(Text().endsWith("typed note\nRoundSingleIbis\tafter the note"));
  EXPECT_EQ(Pane()->textCursor().selectionStart(), selected.selectionStart());
  EXPECT_EQ(Pane()->textCursor().selectionEnd(), selected.selectionEnd());
}

// Between appends the pane stays where the user scrolled it: commands that append nothing, an
// error box and repainting leave it there; the next appended line is shown again.
TEST_F(ReportPaneTest, TheUsersScrollingBetweenCommandsStays) {
  for (int line = 0; line < 60; ++line) form->AddReportLine("RoundDoubleTern2", std::to_string(line));
  QApplication::setActiveWindow(form.get());
  QWheelEvent wheel(QPointF(20, 20), Pane()->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, 120 * 4),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(Pane()->viewport(), &wheel);
  const int scrolled = Pane()->verticalScrollBar()->value();
  ASSERT_LT(scrolled, Pane()->verticalScrollBar()->maximum());
  ASSERT_FALSE(NewestLineVisible(*Pane()));

  QTest::mouseClick(form->DevelopButton, Qt::LeftButton);
  form->XEdit->setText("abc");
  ErrorBoxTextOf([&] { QTest::mouseClick(form->DevelopButton, Qt::LeftButton); });
  form->RepaintNow();
  QApplication::processEvents();
  EXPECT_EQ(Pane()->verticalScrollBar()->value(), scrolled);

  form->AddReportLine("RoundDoubleIbis", "Passed");
  EXPECT_TRUE(NewestLineVisible(*Pane()));
}

// Where the value after the tab starts, in pixels from the start of its line.
qreal ValueColumn(const QTextBlock& block) {
  const int tab = block.text().indexOf('\t');
  const QTextLine line = block.layout()->lineForTextPosition(tab + 1);
  return line.cursorToX(tab + 1) - line.x();
}

TEST_F(ReportPaneTest, ValuesStartAtTheOneTabStopAt130Points) {
  const qreal stop = 130.0 * Pane()->logicalDpiX() / 72.0;
  const QList<QTextOption::Tab> tabs = Pane()->document()->begin().blockFormat().tabPositions();
  ASSERT_EQ(tabs.size(), 1);
  EXPECT_DOUBLE_EQ(tabs[0].position, stop);
  EXPECT_EQ(tabs[0].type, QTextOption::LeftTab);

  form->AddReportLine("RoundExtendedTern2", "Passed");
  form->AddReportLine("RoundDoubleRTL", "1234");
  QTest::mouseClick(form->ClearButton, Qt::LeftButton);  // the stop outlives emptying the pane
  form->AddReportLine("RoundExtendedTern2", "Passed");
  form->AddReportLine("RoundDoubleRTL", "1234");
  QApplication::processEvents();
  const QTextBlock first = Pane()->document()->begin();
  EXPECT_NEAR(ValueColumn(first), stop, 1.0);
  EXPECT_NEAR(ValueColumn(first.next()), stop, 1.0);
  // Paragraphs the user typed, and lines appended after them, have the stop too.
  TypeAtEnd("typed");
  QTest::keyClick(Pane(), Qt::Key_Return);
  TypeAtEnd("more");
  form->AddReportLine("RoundSingleRTL", "1");
  QApplication::processEvents();
  ASSERT_TRUE(Pane()->document()->lastBlock().text().startsWith("RoundSingleRTL"));
  EXPECT_NEAR(ValueColumn(Pane()->document()->lastBlock()), stop, 1.0);
}

// Pasted (or dropped) lines become paragraphs of the pane like typed ones: they and the lines
// appended after them keep the stop, also when the paste fills the pane from empty.
TEST_F(ReportPaneTest, PastedLinesAndLinesAppendedAfterThemHaveTheTabStop) {
  const qreal stop = 130.0 * Pane()->logicalDpiX() / 72.0;
  for (const char* pasted : {"pasted\tone", "pasted\tone\nand\ttwo\n", "pasted\tone\r\nand\ttwo"}) {
    SCOPED_TRACE(pasted);
    Pane()->clear();
    QApplication::clipboard()->setText(pasted);
    Pane()->setFocus();
    Pane()->paste();
    form->AddReportLine("RoundSingleRTL", "1");
    QApplication::processEvents();
    for (QTextBlock block = Pane()->document()->begin(); block.isValid(); block = block.next()) {
      EXPECT_EQ(block.blockFormat().tabPositions().size(), 1) << block.text().toStdString();
      if (block.text().contains('\t')) {
        EXPECT_NEAR(ValueColumn(block), stop, 1.0) << block.text().toStdString();
      }
    }
    EXPECT_TRUE(Text().startsWith("pasted\tone\n")) << Text().toStdString();
    EXPECT_TRUE(Text().contains("RoundSingleRTL\t1")) << Text().toStdString();
  }
}

}  // namespace
