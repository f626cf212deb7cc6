// The "Develop" probe: X read as an Extended, rounded by the installed Extended candidate, the
// integer shown in I; rejected text and out-of-range values end in the error box.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/candidates.h"
#include "core/control_word.h"
#include "ui/radio_group.h"
#include "ui_test_support.h"

namespace {

class ProbeTest : public MainFormTest {
 protected:
  // Types X, presses Develop with the mouse; returns the error box's text ("" when none).
  QString Probe(const QString& x) {
    form->XEdit->setText(x);
    return ErrorBoxTextOf([this] { QTest::mouseClick(form->DevelopButton, Qt::LeftButton); });
  }

  void SelectSettings(int precision, int roundMode) {
    form->Set8087PrecisionRadioGroup->SetItemIndex(precision);
    form->SetRoundModeRadioGroup->SetItemIndex(roundMode);
  }
};

TEST_F(ProbeTest, StartUpValueGives65542) {
  EXPECT_EQ(Probe(form->XEdit->text()), "");
  EXPECT_EQ(form->IEdit->text(), "65542");
}

struct TProbeCase {
  int precision;  // item of the precision list: 0 Single, 1 Double, 2 Extended
  int roundMode;  // item of the round-mode list
  const char* x;
  const char* i;
};

TEST_F(ProbeTest, ValuesAreRoundedUnderTheSelectedRoundMode) {
  const TProbeCase cases[] = {
      {2, 0, "2.5", "2"},
      {2, 0, "-2.5", "-2"},
      {2, 0, "3.5", "4"},
      {2, 2, "2.1", "3"},
      {2, 1, "-0.2", "-1"},
      {2, 3, "-2.7", "-2"},
      {2, 0, "  7  ", "7"},
      {2, 0, "+7", "7"},
      {2, 0, ".", "0"},
      {2, 0, "-.5e1", "-5"},
      {2, 0, "1e", "1"},
      {2, 0, "25E-1", "2"},
      {2, 0, "1e-500", "0"},
      {2, 2, "1e-4950", "1"},
      {2, 0, "-9223372036854775808", "-9223372036854775808"},
      {2, 3, "9223372036854775807.5", "9223372036854775807"},
      // Precision control governs arithmetic only, never the conversion, the load or the store.
      {0, 0, "65541.7142857143", "65542"},
      {0, 0, "16777217", "16777217"},
      {1, 0, "99999999999999999", "99999999999999999"},
  };
  for (const TProbeCase& c : cases) {
    SelectSettings(c.precision, c.roundMode);
    SCOPED_TRACE(testing::Message() << "X = '" << c.x << "', precision item " << c.precision << ", round mode item "
                                    << c.roundMode);
    EXPECT_EQ(Probe(c.x), "");
    EXPECT_EQ(form->IEdit->text(), c.i);
  }
}

TEST_F(ProbeTest, EveryExtendedCandidateGivesTheSameResult) {
  for (int index = 0; index < 3; ++index) {
    form->FunctionExtendedSelectionRadioGroup->SetItemIndex(index);
    form->IEdit->clear();
    EXPECT_EQ(Probe("-123456.5"), "");
    EXPECT_EQ(form->IEdit->text(), "-123456") << index;
  }
}

TEST_F(ProbeTest, RejectedTextShowsTheConversionErrorAndKeepsI) {
  const char* const rejected[] = {"abc",    "",       "   ",     "1,5",      "1.5.2", "- 1", "1e5000",
                                  "0e5000", "1e4933", "1e-5000", "-1e99999", "1 e5",  "\t1", "0x10"};
  for (const char* x : rejected) {
    form->IEdit->setText("unchanged");
    EXPECT_EQ(Probe(x), QString("'%1' is not a valid floating point value.").arg(x)) << x;
    EXPECT_EQ(form->IEdit->text(), "unchanged") << x;
  }
}

// Values out of the Int64 range: the candidate's integer store faults. The box comes at once,
// I keeps its text, and the settings last applied are loaded again.
TEST_F(ProbeTest, OutOfRangeValuesFaultAndTheSettingsSurvive) {
  const TProbeCase cases[] = {
      {2, 0, "1e19", ""},
      {1, 2, "-1e19", ""},
      {0, 3, "1e500", ""},
      {2, 0, "9223372036854775807.5", ""},  // the tie goes to the even 2^63
      {2, 2, "9223372036854775807.5", ""},
      {1, 1, "1e4932", ""},
  };
  for (const TProbeCase& c : cases) {
    SelectSettings(c.precision, c.roundMode);
    const std::uint16_t applied = ReadControlWord();
    form->IEdit->setText("42");
    SCOPED_TRACE(testing::Message() << "X = " << c.x);
    EXPECT_EQ(Probe(c.x), "Invalid floating point operation.");
    EXPECT_EQ(form->IEdit->text(), "42");
    EXPECT_EQ(ReadControlWord(), applied);
    EXPECT_EQ(DefaultControlWord, applied);
    EXPECT_FALSE(UnmaskedExceptionPending());
  }
  // The unit works on as before.
  SelectSettings(2, 2);
  EXPECT_EQ(Probe("2.1"), "");
  EXPECT_EQ(form->IEdit->text(), "3");
}

#ifdef ROUNDBENCH_TEST_LOCALE_DIR
TEST_F(ProbeTest, TheDecimalSeparatorIsTheUsersLocales) {
  const TScopedLocale german("de_DE.UTF-8", ROUNDBENCH_TEST_LOCALE_DIR);
  NewForm();  // FormCreate writes X with the user's separator
  EXPECT_EQ(form->XEdit->text(), "65541,7142857143");
  EXPECT_EQ(Probe(form->XEdit->text()), "");
  EXPECT_EQ(form->IEdit->text(), "65542");
  EXPECT_EQ(Probe("1,5"), "");
  EXPECT_EQ(form->IEdit->text(), "2");
  EXPECT_EQ(Probe("2.5"), "'2.5' is not a valid floating point value.");
  EXPECT_EQ(form->IEdit->text(), "2");
}
#endif

}  // namespace
