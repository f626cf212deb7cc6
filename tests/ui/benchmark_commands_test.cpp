// The benchmark commands on the real window: labels, the Benchmark field against the report line,
// the guard quotient in I, "Benchmark All" with its repaints, and a full report pane.
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/candidates.h"
#include "core/control_word.h"
#include "ui/radio_group.h"
#include "ui/report_rich_edit.h"
#include "ui_test_support.h"

namespace {

// A figure text: a whole number of hundredths, no sign, separator or grouping.
const QRegularExpression FigurePattern(QStringLiteral("^(0|[1-9][0-9]{0,6})$"));

class BenchmarkCommandTest : public MainFormTest {
 protected:
  // The report line a benchmark writes: its label, a tab, the figure text.
  static void ExpectBenchmarkLine(const QString& line, const QString& label) {
    const QStringList parts = line.split(QLatin1Char('\t'));
    ASSERT_EQ(parts.size(), 2) << line.toStdString();
    EXPECT_EQ(parts[0], label);
    EXPECT_TRUE(FigurePattern.match(parts[1]).hasMatch()) << line.toStdString();
  }

  static QString ValueOf(const QString& line) { return line.section(QLatin1Char('\t'), 1); }
};

struct TCommandCase {
  const char* name;
  QPushButton* TMainForm::*button;
  TRadioGroup* TMainForm::*list;  // null for a reference command
  const char* labels[2];          // with the first entry selected, then the last
  const char* quotient;
};

std::ostream& operator<<(std::ostream& out, const TCommandCase& c) { return out << c.name; }

const TCommandCase CommandCases[] = {
    {"Extended",
     &TMainForm::BenchmarkExtendedButton,
     &TMainForm::FunctionExtendedSelectionRadioGroup,
     {"RoundExtendedTern2", "RoundExtendedIbis"},
     "1"},
    {"Double",
     &TMainForm::BenchmarkDoubleButton,
     &TMainForm::FunctionDoubleSelectionRadioGroup,
     {"RoundDoubleTern2", "RoundDoubleIbis"},
     "-1"},
    {"Single",
     &TMainForm::BenchmarkSingleButton,
     &TMainForm::FunctionSingleSelectionRadioGroup,
     {"RoundSingleTern2", "RoundSingleIbis"},
     "-1"},
    {"ExtendedRTL", &TMainForm::BenchExtendedRTLButton, nullptr, {"RoundExtendedRTL", "RoundExtendedRTL"}, "1"},
    {"DoubleRTL", &TMainForm::BenchDoubleRTLButton, nullptr, {"RoundDoubleRTL", "RoundDoubleRTL"}, "-1"},
    {"SingleRTL", &TMainForm::BenchSingleRTLButton, nullptr, {"RoundSingleRTL", "RoundSingleRTL"}, "-1"},
};

class SingleBenchmarkCommandTest : public BenchmarkCommandTest, public ::testing::WithParamInterface<TCommandCase> {};

// Each button under the start-up settings, then under precision Single with rmDown chosen in the
// window and the list's last entry selected: one line per click, labelled with the entry selected
// at the click, the Benchmark field equal to the line's value, the quotient in I, the user's
// control word still loaded.
TEST_P(SingleBenchmarkCommandTest, WritesOneLineWithTheFieldsText) {
  const TCommandCase& c = GetParam();
  QPushButton* button = form.get()->*c.button;
  for (int setting = 0; setting < 2; ++setting) {
    if (setting == 1) {
      ClickItem(form->Set8087PrecisionRadioGroup, 0);
      ClickItem(form->SetRoundModeRadioGroup, 1);
      if (c.list) ClickItem(form.get()->*c.list, (form.get()->*c.list)->Count() - 1);
    }
    const QString label = QString::fromLatin1(c.labels[setting]);
    const std::uint16_t controlWord = ReadControlWord();
    if (setting == 1) {
      ASSERT_EQ(controlWord & (PrecisionControlMask | RoundingControlMask), (pcSingle << 8) | (rmDown << 10));
    }
    const qsizetype linesBefore = Lines().size();
    form->IEdit->setText(QStringLiteral("unchanged"));

    EXPECT_TRUE(DismissErrorBoxes([button] { QTest::mouseClick(button, Qt::LeftButton); }).empty());

    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), linesBefore + 1) << "setting " << setting;
    ExpectBenchmarkLine(lines.back(), label);
    EXPECT_EQ(form->BenchEdit->text(), ValueOf(lines.back())) << "setting " << setting;
    EXPECT_EQ(form->IEdit->text(), QString::fromLatin1(c.quotient)) << "setting " << setting;
    EXPECT_EQ(ReadControlWord(), controlWord);
  }
}

INSTANTIATE_TEST_SUITE_P(Buttons, SingleBenchmarkCommandTest, ::testing::ValuesIn(CommandCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every paint of the Benchmark field and of the report pane, with the report's line count and the
// field's text at that moment.
class TPaintLog : public QObject {
 public:
  TPaintLog(QLineEdit* field, QWidget* report, std::function<QStringList()> lines)
      : field_(field), report_(report), lines_(std::move(lines)) {
    field_->installEventFilter(this);
    report_->installEventFilter(this);
  }
  ~TPaintLog() override {
    field_->removeEventFilter(this);
    report_->removeEventFilter(this);
  }

  struct TPaint {
    bool ofField;  // else of the report pane
    qsizetype lineCount;
    QString fieldText;
  };
  std::vector<TPaint> paints;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if ((watched == field_ || watched == report_) && event->type() == QEvent::Paint)
      paints.push_back({watched == field_, lines_().size(), field_->text()});
    return false;
  }

 private:
  QLineEdit* field_;
  QWidget* report_;
  std::function<QStringList()> lines_;
};

const char* const BenchmarkAllLabels[] = {
    "RoundExtendedRTL",  "RoundDoubleRTL",   "RoundSingleRTL",  "RoundExtendedTern2", "RoundExtendedTern4",
    "RoundExtendedIbis", "RoundDoubleTern2", "RoundDoubleIbis", "RoundSingleTern2",   "RoundSingleIbis",
};

// Ten lines in order, each painted before the next run starts, with the Benchmark field on the
// screen showing that line's value (a field whose text did not change needs no new paint); no
// other event handled meanwhile; the last entries left selected and installed; the Error field's
// colour untouched.
TEST_F(BenchmarkCommandTest, BenchmarkAllWritesTenLinesRepaintingAfterEach) {
  ClickItem(form->FunctionExtendedSelectionRadioGroup, 1);
  QPalette errorPalette = form->ErrorEdit->palette();
  errorPalette.setColor(QPalette::Base, Qt::yellow);
  form->ErrorEdit->setPalette(errorPalette);
  QCoreApplication::processEvents();
  TPaintLog log(form->BenchEdit, form->ReportRichEdit->viewport(), [this] { return Lines(); });
  bool otherEventHandled = false;
  QTimer::singleShot(0, form.get(), [&otherEventHandled] { otherEventHandled = true; });

  EXPECT_TRUE(DismissErrorBoxes([this] { form->BenchmarkAllButton->click(); }).empty());
  EXPECT_FALSE(otherEventHandled);

  const QStringList lines = Lines();
  ASSERT_EQ(lines.size(), 10);
  for (int index = 0; index < 10; ++index) {
    const qsizetype lineCount = index + 1;
    ExpectBenchmarkLine(lines[index], QString::fromLatin1(BenchmarkAllLabels[index]));
    EXPECT_TRUE(std::any_of(log.paints.begin(), log.paints.end(),
                            [&](const auto& paint) { return !paint.ofField && paint.lineCount == lineCount; }))
        << "report not painted after line " << lineCount;
    // The field as last painted while this line was the last one (or earlier).
    const auto shown = std::find_if(log.paints.rbegin(), log.paints.rend(),
                                    [&](const auto& paint) { return paint.ofField && paint.lineCount <= lineCount; });
    ASSERT_NE(shown, log.paints.rend()) << "field never painted by line " << lineCount;
    EXPECT_EQ(shown->fieldText, ValueOf(lines[index])) << "line " << lineCount;
  }
  EXPECT_EQ(form->BenchEdit->text(), ValueOf(lines.back()));
  EXPECT_EQ(form->IEdit->text(), QStringLiteral("-1"));
  ExpectLastEntriesSelectedAndInstalled(*form);
  EXPECT_EQ(form->ErrorEdit->palette().color(QPalette::Base), QColor(Qt::yellow));

  QCoreApplication::processEvents();
  EXPECT_TRUE(otherEventHandled);  // the event was waiting, not lost
}

// A full pane refuses the line: the error box, the Benchmark field and I already showing the run,
// the report as it was.
TEST_F(BenchmarkCommandTest, AFullPaneRefusesTheLineAfterTheFieldsAreSet) {
  FillLeaving(0);
  const QString before = form->ReportRichEdit->toPlainText();
  form->BenchEdit->clear();
  EXPECT_EQ(ErrorBoxTextOf([this] { form->BenchDoubleRTLButton->click(); }),
            QStringLiteral("RichEdit line insertion error."));
  EXPECT_TRUE(FigurePattern.match(form->BenchEdit->text()).hasMatch()) << form->BenchEdit->text().toStdString();
  EXPECT_EQ(form->IEdit->text(), QStringLiteral("-1"));
  EXPECT_EQ(form->ReportRichEdit->toPlainText(), before);
}

// Room for the three reference lines and the first Extended one, whatever their figures' digits
// (up to five each): "Benchmark All" stops at the second Extended entry, which stays selected and
// installed; the Double and Single lists are never reached.
TEST_F(BenchmarkCommandTest, BenchmarkAllStopsAtTheLineThatDoesNotFit) {
  FillLeaving(90);
  const qsizetype filled = Lines().size();
  EXPECT_EQ(ErrorBoxTextOf([this] { form->BenchmarkAllButton->click(); }),
            QStringLiteral("RichEdit line insertion error."));
  const QStringList lines = Lines().mid(filled);
  ASSERT_EQ(lines.size(), 4);
  for (int index = 0; index < 4; ++index)
    ExpectBenchmarkLine(lines[index], QString::fromLatin1(BenchmarkAllLabels[index]));
  EXPECT_TRUE(FigurePattern.match(form->BenchEdit->text()).hasMatch());
  EXPECT_EQ(form->IEdit->text(), QStringLiteral("1"));
  EXPECT_EQ(form->FunctionExtendedSelectionRadioGroup->ItemIndex(), 1);
  EXPECT_EQ(RoundExtendedFunction, RoundExtendedTern4);
  EXPECT_EQ(form->FunctionDoubleSelectionRadioGroup->ItemIndex(), 0);
  EXPECT_EQ(RoundDoubleFunction, RoundDoubleTern2);
  EXPECT_EQ(form->FunctionSingleSelectionRadioGroup->ItemIndex(), 0);
  EXPECT_EQ(RoundSingleFunction, RoundSingleTern2);
}

}  // namespace
