/*
 * Lets tests drive the real window from inside its own process. Boxes that block an action are
 * answered by a timer and described in records that outlive them. The fixture pairs each new
 * window with a reset of the x87 state, and the report helpers count characters of the pane's
 * text, a line break being one.
 */
#include "ui_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/candidates.h"
#include "ui/radio_group.h"
#include "ui/report_rich_edit.h"

std::vector<TErrorBoxSeen> DismissErrorBoxes(const std::function<void()>& action) {
  std::vector<TErrorBoxSeen> seen;
  QTimer watcher;
  watcher.setInterval(5);
  QObject::connect(&watcher, &QTimer::timeout, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A box that is modal but not yet on screen is left for a later tick, because its geometry is
    // read below.
    if (box == nullptr || !box->isVisible()) return;
    QStringList buttons;
    for (QAbstractButton* button : box->buttons())
      buttons << button->text().remove(QLatin1Char('&'));  // the style's mnemonic aside
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    const QRect okButton = ok ? QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size()) : QRect();
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    // Wrapped text is judged by the height it needs at the label's present width, unwrapped text
    // by its natural width: wrapped text needing 60 pixels in a label 40 high is not whole.
    const bool textWhole = label != nullptr && box->rect().contains(label->geometry()) &&
                           (label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                              : label->sizeHint().width() <= label->width());
    seen.push_back({box->windowTitle(), QString(box->text()).remove(QChar(0x200B)), box->icon(),
                    box->windowModality() == Qt::ApplicationModal, box->textFormat(), buttons, box->frameGeometry(),
                    box->screen()->availableGeometry(), okButton, textWhole});
    box->button(QMessageBox::Ok)->click();
  });
  watcher.start();
  action();
  watcher.stop();
  return seen;
}

QString ErrorBoxTextOf(const std::function<void()>& action) {
  const std::vector<TErrorBoxSeen> seen = DismissErrorBoxes(action);
  return seen.size() == 1 ? seen.front().text : QString();
}

void ClickItem(TRadioGroup* group, int index) {
  QRadioButton* button = group->Button(index);
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
}

bool NewestLineVisible(const TReportRichEdit& pane) {
  // Text ending in a line break leaves an empty last block, so the search walks back to one with
  // text.
  QTextBlock block = pane.document()->lastBlock();
  while (block.isValid() && block.text().isEmpty()) block = block.previous();
  if (!block.isValid()) return false;
  QTextCursor start(block);
  QTextCursor end(block);
  end.movePosition(QTextCursor::EndOfBlock);
  const QRect visible = pane.viewport()->rect();
  return visible.contains(pane.cursorRect(start)) && visible.contains(pane.cursorRect(end));
}

void MainFormTest::SetUp() { NewForm(); }

void MainFormTest::NewForm() {
  // The old window goes first and the reset comes next, so the new window is built in the start-up
  // state.
  form.reset();
  ResetX87();
  form = std::make_unique<TMainForm>();
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
}

QStringList MainFormTest::Lines() const {
  QStringList lines = form->ReportRichEdit->toPlainText().split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
  return lines;
}

void MainFormTest::FillLeaving(int room) {
  const int lineLength = 1000;  // label, tab, value, line break
  // Stopping below two full lines keeps the last line long enough to be valid. With 2500
  // characters to fill, one line of 1000 is added and the last takes 1500: 1497 of label, then
  // tab, value and line break.
  while (TReportRichEdit::Capacity - form->ReportRichEdit->TextLength() - room >= 2 * lineLength)
    form->AddReportLine(std::string(lineLength - 3, 'x'), "v");
  const int last = TReportRichEdit::Capacity - form->ReportRichEdit->TextLength() - room;
  ASSERT_GE(last, 3);
  form->AddReportLine(std::string(static_cast<std::size_t>(last - 3), 'y'), "v");
  ASSERT_EQ(form->ReportRichEdit->TextLength(), TReportRichEdit::Capacity - room);
}

void MainFormTest::TearDown() {
  // The window must go before the base class resets the x87 state; left to the fixture's
  // destructor, it would outlive that reset.
  form.reset();
  X87Test::TearDown();
}

TScopedLocale::TScopedLocale(const char* localeName, const char* localePath) {
  for (const char* name : {"LC_ALL", "LOCPATH"}) {
    const char* value = std::getenv(name);
    // A null pointer records that the variable was unset, which differs from empty and makes the
    // destructor unset it again.
    saved_.emplace_back(name, value ? std::make_unique<std::string>(value) : nullptr);
  }
  setenv("LC_ALL", localeName, 1);
  if (localePath) setenv("LOCPATH", localePath, 1);
}

TScopedLocale::~TScopedLocale() {
  for (const auto& [name, value] : saved_) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
}

void ExpectLastEntriesSelectedAndInstalled(const TMainForm& form) {
  EXPECT_EQ(form.FunctionExtendedSelectionRadioGroup->ItemIndex(), 2);
  EXPECT_EQ(form.FunctionDoubleSelectionRadioGroup->ItemIndex(), 1);
  EXPECT_EQ(form.FunctionSingleSelectionRadioGroup->ItemIndex(), 1);
  EXPECT_EQ(RoundExtendedFunction, RoundExtendedIbis);
  EXPECT_EQ(RoundDoubleFunction, RoundDoubleIbis);
  EXPECT_EQ(RoundSingleFunction, RoundSingleIbis);
}
