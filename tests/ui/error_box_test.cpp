// The top-level error box: title, text, and the one place every handler's error ends in.
#include <gtest/gtest.h>

#include <stdexcept>

#include <QCoreApplication>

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
      {"ends in a slash/", "ends in a slash/."},  // '/' is the code after '.'
      {"ends in a hyphen-", "ends in a hyphen-"},  // '-' the code before it
      {"ends in a blank ", "ends in a blank "},
      {"", ""},
  };
  for (const auto& [message, text] : cases) EXPECT_EQ(ErrorBoxText(message), text) << message;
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
  const std::vector<TErrorBoxSeen> boxes =
      DismissErrorBoxes([] { HandleEvent([] { throw TWorkbenchError("'<b>1</b>' is not a valid floating point value"); }); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].textFormat, Qt::PlainText);
  EXPECT_EQ(boxes[0].text, "'<b>1</b>' is not a valid floating point value.");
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
