// The top-level error box: title, text, and the one place every handler's error ends in.
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/candidates.h"
#include "core/errors.h"
#include "ui/application_errors.h"
#include "ui_test_support.h"

namespace {

TEST(ApplicationTitle, IsTheProgramNameCutAtItsFirstPeriodWithTheRestInLowerCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"/work/build/roundbench", "roundbench"},  // the first character as is
      {"roundbench", "roundbench"},
      {"/opt/Roundbench", "Roundbench"},
      {"/opt/ROUNDBENCH", "Roundbench"},
      {"/opt/RoundBench.Old.exe", "Roundbench"},
      {"/a.b/x.y", "x"},
      {"/usr/bin/.hidden", ""},
  };
  for (const auto& [path, title] : cases) EXPECT_EQ(ApplicationTitleOf(path), title) << path;
}

TEST(ErrorBoxText, GetsAPeriodWhenTheLastCharacterComesAfterThePeriod) {
  const std::pair<const char*, const char*> cases[] = {
      {"Invalid function selected", "Invalid function selected."},
      {"'abc' is not a valid floating point value", "'abc' is not a valid floating point value."},
      {"code 7", "code 7."},
      {"ends in a period.", "ends in a period."},
      {"ends in a bracket)", "ends in a bracket)"},
      {"ends in a comma,", "ends in a comma,"},
      {"ends in a slash/", "ends in a slash/."},   // '/' is the code after '.'
      {"ends in a hyphen-", "ends in a hyphen-"},  // '-' the code before it
      {"ends in a blank ", "ends in a blank "},
      {"", ""},
  };
  for (const auto& [message, text] : cases) EXPECT_EQ(ErrorBoxText(message), text) << message;
}

// A quoted text longer than a few hundred characters is cut in its middle, where an ellipsis
// stands for what is left out; its start and end, and the rest of the message, stay.
TEST(ErrorBoxText, ShortensALongQuotedTextInTheMiddle) {
  const QString suffix = "' is not a valid floating point value";
  const QString longest = QString(32767 - 20, 'a') + QString(20, 'z');
  const QString shown = ErrorBoxText("'" + longest + suffix);
  EXPECT_LE(shown.size(), 400);
  EXPECT_TRUE(shown.startsWith("'" + QString(100, 'a'))) << shown.left(20).toStdString();
  EXPECT_TRUE(shown.endsWith(QString(20, 'z') + suffix + ".")) << shown.right(60).toStdString();
  EXPECT_EQ(shown.count(QChar(0x2026)), 1);

  const QString limit = QString(300, '7');
  EXPECT_EQ(ErrorBoxText("'" + limit + suffix), "'" + limit + suffix + ".");  // short enough as it is
  EXPECT_NE(ErrorBoxText("'" + limit + "7" + suffix), "'" + limit + "7" + suffix + ".");
  // Quotes within the text belong to it; an unquoted message stays whole.
  const QString quoted = QString(200, 'q') + "'" + QString(200, 'r');
  const QString cut = ErrorBoxText("'" + quoted + suffix);
  EXPECT_TRUE(cut.startsWith("'qqq") && cut.endsWith("rrr" + suffix + ".")) << cut.toStdString();
  EXPECT_EQ(cut.count(QChar(0x2026)), 1);
  const QString path = "Cannot create file /" + QString(1000, 'd');
  EXPECT_EQ(ErrorBoxText(path), path + ".");
  // A character beyond the 16-bit range is never split at the cut.
  const QString wide = QString::fromUcs4(U"\U0001F600").repeated(400);
  EXPECT_TRUE(ErrorBoxText("'" + wide + suffix).isValidUtf16());
}

class HandleEventTest : public X87Test {};

TEST_F(HandleEventTest, ShowsTheRealBoxAndReturns) {
  bool returned = false;
  const std::vector<TErrorBoxSeen> boxes = DismissErrorBoxes([&] {
    HandleEvent([] { throw TWorkbenchError("Invalid function selected"); });
    returned = true;
  });
  EXPECT_TRUE(returned);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, ApplicationTitleOf(QCoreApplication::applicationFilePath()));
  EXPECT_EQ(boxes[0].text, "Invalid function selected.");
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(boxes[0].applicationModal);
  EXPECT_EQ(boxes[0].buttons, QStringList{"OK"});
}

TEST_F(HandleEventTest, ShowsAnyStandardExceptionAndNothingWhenAllGoesWell) {
  EXPECT_EQ(ErrorBoxTextOf([] { HandleEvent([] { throw std::runtime_error("disk full"); }); }), "disk full.");
  bool ran = false;
  EXPECT_TRUE(DismissErrorBoxes([&] { HandleEvent([&] { ran = true; }); }).empty());
  EXPECT_TRUE(ran);
}

TEST_F(HandleEventTest, ShowsTheMessageAsPlainText) {
  const std::vector<TErrorBoxSeen> boxes = DismissErrorBoxes(
      [] { HandleEvent([] { throw TWorkbenchError("'<b>1</b>' is not a valid floating point value"); }); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].textFormat, Qt::PlainText);
  EXPECT_EQ(boxes[0].text, "'<b>1</b>' is not a valid floating point value.");
}

// X texts up to the field's limit, in one word or in many, and a long unbroken path: the box
// stays within the screen with its OK button in reach.
TEST_F(MainFormTest, AnErrorBoxStaysWithinTheScreenWithOkInReach) {
  QApplication::setActiveWindow(form.get());
  const int limit = form->XEdit->maxLength();
  const QString texts[] = {QString(limit, 'x'), QString("1 ").repeated(limit / 2), QString(500, 'n'),
                           QString(301, 'w')};
  for (const QString& text : texts) {
    form->XEdit->setText(text);
    ASSERT_EQ(form->XEdit->text(), text);
    const std::vector<TErrorBoxSeen> boxes =
        DismissErrorBoxes([&] { QTest::mouseClick(form->DevelopButton, Qt::LeftButton); });
    ASSERT_EQ(boxes.size(), 1u);
    const TErrorBoxSeen& box = boxes.front();
    const std::string what = text.left(8).toStdString() + "... of " + std::to_string(text.size());
    EXPECT_TRUE(box.screenArea.contains(box.frame)) << what << ": " << box.frame.width() << "x" << box.frame.height();
    EXPECT_TRUE(box.frame.contains(box.okButton)) << what;
    EXPECT_FALSE(box.okButton.isEmpty()) << what;
    EXPECT_TRUE(box.textWhole) << what;
    EXPECT_TRUE(box.text.contains(QChar(0x2026))) << what;
    EXPECT_TRUE(box.text.endsWith("' is not a valid floating point value.")) << what;
  }
  const QString path = "Cannot create file /" + QString(1500, 'p');
  const std::vector<TErrorBoxSeen> boxes =
      DismissErrorBoxes([&] { HandleEvent([&] { throw TWorkbenchError(path.toStdString()); }); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].screenArea.contains(boxes[0].frame)) << boxes[0].frame.width() << "x" << boxes[0].frame.height();
  EXPECT_TRUE(boxes[0].frame.contains(boxes[0].okButton));
  EXPECT_TRUE(boxes[0].textWhole);
  EXPECT_EQ(boxes[0].text, path + ".");
}

// The one box is made for the active window and goes with it; with no window active it stands
// alone, and once closed it is not taken for the window of the next box.
TEST_F(HandleEventTest, ErrorsAreShownWithOrWithoutAnActiveWindow) {
  const auto shown = [] { return ErrorBoxTextOf([] { HandleEvent([] { throw TWorkbenchError("no window"); }); }); };
  QApplication::setActiveWindow(nullptr);
  for (int box = 0; box < 5; ++box) EXPECT_EQ(shown(), "no window.") << box;
  {
    TMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);
    for (int box = 0; box < 3; ++box) EXPECT_EQ(shown(), "no window.") << box;
  }
  EXPECT_EQ(shown(), "no window.");
}

// Just after a box closes X has often not yet given the focus back, so errors come with and
// without an active window in turn. One box serves them all: each box that exists holds a
// native window with its X backing store (error_box_memory_test measures what that cost).
TEST_F(HandleEventTest, OneBoxServesErrorsWithAndWithoutAnActiveWindow) {
  TMainForm form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const auto boxes = [] {
    int count = 0;
    for (QWidget* widget : QApplication::allWidgets()) count += qobject_cast<QMessageBox*>(widget) != nullptr;
    return count;
  };
  for (int error = 0; error < 8; ++error) {
    QApplication::setActiveWindow(error % 2 ? &form : nullptr);
    EXPECT_EQ(ErrorBoxTextOf([] { HandleEvent([] { throw TWorkbenchError("abc"); }); }), "abc.") << error;
    EXPECT_EQ(boxes(), 1) << "after error " << error;
  }
  EXPECT_EQ(form.findChildren<QMessageBox*>().size(), 1);  // over the window once it was active
}

// A candidate's failed store whose fault surfaces at a later waiting instruction: the SIGFPE
// safety net records it, and the handler's end reports it with the settings restored.
TEST_F(HandleEventTest, ReportsAFaultTheSafetyNetRecordedAndRestoresTheSettings) {
  Apply(pcDouble, rmUp);
  const std::uint16_t applied = ReadControlWord();
  const QString text = ErrorBoxTextOf([] {
    HandleEvent([] {
      volatile std::int64_t result = RoundExtendedFunction(1e19L);
      (void)result;
      asm volatile("fwait" ::: "memory");
    });
  });
  EXPECT_EQ(text, "Invalid floating point operation.");
  EXPECT_EQ(ReadControlWord(), applied);
  EXPECT_FALSE(UnmaskedExceptionPending());
  EXPECT_FALSE(TakeRecordedX87Fault());
}

TEST_F(HandleEventTest, AFaultRecordedBeforeAnotherErrorStillRestoresTheSettings) {
  Apply(pcSingle, rmTruncate);
  const std::uint16_t applied = ReadControlWord();
  const QString text = ErrorBoxTextOf([] {
    HandleEvent([] {
      volatile std::int64_t result = RoundExtendedFunction(-1e30L);
      (void)result;
      asm volatile("fwait" ::: "memory");
      throw TWorkbenchError("RichEdit line insertion error");
    });
  });
  EXPECT_EQ(text, "RichEdit line insertion error.");
  EXPECT_EQ(ReadControlWord(), applied);
  EXPECT_FALSE(TakeRecordedX87Fault());
}

}  // namespace
