// The four validation buttons: report lines, the Error field's colour and when it is set, the
// walk of "Validate All" through the lists, and a full report pane.
#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/candidates.h"
#include "core/control_word.h"
#include "harness/test_candidates.h"
#include "qt_printers.h"
#include "ui/radio_group.h"
#include "ui/report_rich_edit.h"
#include "ui_test_support.h"

namespace {

const QColor Green(0, 128, 0);
const QColor Red(255, 0, 0);

const QStringList AllPassed = {"RoundExtendedTern2\tPassed", "RoundExtendedTern4\tPassed", "RoundExtendedIbis\tPassed",
                               "RoundDoubleTern2\tPassed",   "RoundDoubleIbis\tPassed",    "RoundSingleTern2\tPassed",
                               "RoundSingleIbis\tPassed"};

class ValidationCommandsTest : public MainFormTest {
 protected:
  QColor ErrorColour() const { return form->ErrorEdit->palette().color(QPalette::Base); }

  // The room a line takes: its text and its line break.
  static int Room(const QString& line) { return static_cast<int>(line.size()) + 1; }
};

TEST_F(ValidationCommandsTest, ValidateExtendedRightAfterStartPassesTheFirstCandidate) {
  form->ErrorEdit->setText("kept");
  form->ValidateExtendedButton->click();
  EXPECT_EQ(form->ReportRichEdit->toPlainText(), "RoundExtendedTern2\tPassed\n");
  EXPECT_EQ(ErrorColour(), Green);
  EXPECT_EQ(form->ErrorEdit->text(), "kept");
}

// Each single-width button reports its list's selected label and colours the field by the
// verdict of the candidate in its slot; a test candidate is put in the slot behind the list.
TEST_F(ValidationCommandsTest, SingleWidthCommandsReportAndColourTheVerdict) {
  struct TCase {
    const char* name;
    int roundMode;  // index in SetRoundModeRadioGroup
    void (*prepare)(TMainForm&);
    QPushButton* TMainForm::*button;
    const char* line;
    QColor colour;
  };
  const TCase cases[] = {
      {"truncating Extended, rmNearest", 0, [](TMainForm&) { RoundExtendedFunction = TruncatingExtended; },
       &TMainForm::ValidateExtendedButton, "RoundExtendedTern2\tFailed", Red},
      {"truncating Double, rmNearest", 0, [](TMainForm&) { RoundDoubleFunction = TruncatingDouble; },
       &TMainForm::ValidateDoubleButton, "RoundDoubleTern2\tFailed", Red},
      {"truncating Single, rmNearest", 0, [](TMainForm&) { RoundSingleFunction = TruncatingSingle; },
       &TMainForm::ValidateSingleButton, "RoundSingleTern2\tFailed", Red},
      {"nearest Double, rmNearest", 0, [](TMainForm&) { RoundDoubleFunction = NearestDouble; },
       &TMainForm::ValidateDoubleButton, "RoundDoubleTern2\tPassed", Green},
      {"nearest Double, rmDown", 1, [](TMainForm&) { RoundDoubleFunction = NearestDouble; },
       &TMainForm::ValidateDoubleButton, "RoundDoubleTern2\tFailed", Red},
      {"RoundExtendedTern4, rmTruncate", 3,
       [](TMainForm& f) { f.FunctionExtendedSelectionRadioGroup->SetItemIndex(1); }, &TMainForm::ValidateExtendedButton,
       "RoundExtendedTern4\tPassed", Green},
      {"RoundSingleIbis, rmUp", 2, [](TMainForm& f) { f.FunctionSingleSelectionRadioGroup->SetItemIndex(1); },
       &TMainForm::ValidateSingleButton, "RoundSingleIbis\tPassed", Green},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    NewForm();
    form->SetRoundModeRadioGroup->SetItemIndex(c.roundMode);
    c.prepare(*form);
    (form.get()->*c.button)->click();
    EXPECT_EQ(Lines(), QStringList{c.line});
    EXPECT_EQ(ErrorColour(), c.colour);
  }
}

TEST_F(ValidationCommandsTest, PressingValidateSingleTwiceAppendsTwoIdenticalLines) {
  form->ValidateSingleButton->click();
  form->ValidateSingleButton->click();
  EXPECT_EQ(Lines(), QStringList({"RoundSingleTern2\tPassed", "RoundSingleTern2\tPassed"}));
}

// With no room for the line the pane refuses it; only "Validate Extended" has coloured the
// field by then.
TEST_F(ValidationCommandsTest, AFullReportLeavesOnlyExtendedsColourChanged) {
  const std::pair<QPushButton * TMainForm::*, bool> cases[] = {
      {&TMainForm::ValidateExtendedButton, true},
      {&TMainForm::ValidateDoubleButton, false},
      {&TMainForm::ValidateSingleButton, false},
  };
  for (const auto& [button, coloured] : cases) {
    SCOPED_TRACE((form.get()->*button)->text().toStdString());
    NewForm();
    FillLeaving(10);
    const QString before = form->ReportRichEdit->toPlainText();
    const QColor colourBefore = ErrorColour();
    ASSERT_NE(colourBefore, Green);
    EXPECT_EQ(ErrorBoxTextOf([&] { (form.get()->*button)->click(); }), "RichEdit line insertion error.");
    EXPECT_EQ(form->ReportRichEdit->toPlainText(), before);
    EXPECT_EQ(ErrorColour(), coloured ? Green : colourBefore);
  }
}

TEST_F(ValidationCommandsTest, ValidateAllReportsEveryCandidateAndLeavesTheLastEntriesSelected) {
  form->ValidateAllButton->click();
  EXPECT_EQ(Lines(), AllPassed);
  ExpectLastEntriesSelectedAndInstalled(*form);
}

// Whatever colour the field has, the batch's verdicts do not change it.
TEST_F(ValidationCommandsTest, ValidateAllLeavesTheErrorFieldAlone) {
  const QColor untouched = ErrorColour();
  form->ValidateAllButton->click();
  EXPECT_EQ(ErrorColour(), untouched);

  RoundExtendedFunction = TruncatingExtended;
  form->ValidateExtendedButton->click();
  ASSERT_EQ(ErrorColour(), Red);
  form->ValidateAllButton->click();
  EXPECT_EQ(ErrorColour(), Red);
  EXPECT_EQ(Lines().mid(8), AllPassed);
}

// The pane is painted once per line while the command runs, and no queued event is handled
// meanwhile.
TEST_F(ValidationCommandsTest, ValidateAllPaintsAfterEveryLineWithoutHandlingOtherEvents) {
  struct TPaintWatcher : QObject {
    TMainForm* form;
    bool* queuedRan;
    QList<qsizetype> linesAtPaint;
    bool queuedRanWhilePainting = false;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) {
        linesAtPaint << form->ReportRichEdit->toPlainText().count('\n');
        queuedRanWhilePainting = queuedRanWhilePainting || *queuedRan;
      }
      return false;
    }
  };
  bool queuedRan = false;
  TPaintWatcher watcher;
  watcher.form = form.get();
  watcher.queuedRan = &queuedRan;
  form->ReportRichEdit->viewport()->installEventFilter(&watcher);
  QTimer::singleShot(0, [&queuedRan] { queuedRan = true; });

  form->ValidateAllButton->click();
  form->ReportRichEdit->viewport()->removeEventFilter(&watcher);

  EXPECT_EQ(watcher.linesAtPaint, QList<qsizetype>({1, 2, 3, 4, 5, 6, 7}));
  EXPECT_FALSE(watcher.queuedRanWhilePainting);
}

// On a pane already showing more lines than it can hold, every paint during the batch shows the
// line just appended.
TEST_F(ValidationCommandsTest, ValidateAllShowsEachNewLineWhenThePaneIsFull) {
  for (int line = 0; line < 40; ++line) form->AddReportLine("RoundExtendedTern2", "Passed");
  form->ReportRichEdit->verticalScrollBar()->setValue(0);  // the user looked at the first lines
  QApplication::processEvents();                           // and the pane shows them
  struct TPaintWatcher : QObject {
    const TReportRichEdit* pane;
    QList<bool> newestVisibleAtPaint;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) newestVisibleAtPaint << NewestLineVisible(*pane);
      return false;
    }
  };
  TPaintWatcher watcher;
  watcher.pane = form->ReportRichEdit;
  form->ReportRichEdit->viewport()->installEventFilter(&watcher);
  QTest::mouseClick(form->ValidateAllButton, Qt::LeftButton);
  form->ReportRichEdit->viewport()->removeEventFilter(&watcher);
  EXPECT_EQ(watcher.newestVisibleAtPaint, QList<bool>(7, true));
  EXPECT_EQ(Lines().mid(40), AllPassed);
}

// The pane takes the three Extended lines and the first Double line; the second Double line
// does not fit, so the command ends there with that entry selected and installed, and the
// Single list is never reached.
TEST_F(ValidationCommandsTest, AFullReportStopsValidateAllAtTheLineThatFailed) {
  int room = 0;
  for (int line = 0; line < 4; ++line) room += Room(AllPassed[line]);
  room += Room(AllPassed[4]) - 1;
  FillLeaving(room);
  const QString before = form->ReportRichEdit->toPlainText();

  EXPECT_EQ(ErrorBoxTextOf([&] { form->ValidateAllButton->click(); }), "RichEdit line insertion error.");
  EXPECT_EQ(form->ReportRichEdit->toPlainText(), before + AllPassed.mid(0, 4).join('\n') + '\n');
  EXPECT_EQ(form->FunctionDoubleSelectionRadioGroup->ItemIndex(), 1);
  EXPECT_EQ(RoundDoubleFunction, RoundDoubleIbis);
  EXPECT_EQ(form->FunctionSingleSelectionRadioGroup->ItemIndex(), 0);
  EXPECT_EQ(RoundSingleFunction, RoundSingleTern2);
  EXPECT_EQ(form->FunctionExtendedSelectionRadioGroup->ItemIndex(), 2);
}

}  // namespace
