// The two toolbar commands in the window: the save dialog driven as a user drives it, the files
// it leaves, the x87 control word around it, and the print command's errors.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "report_test_support.h"
#include "ui/report_rich_edit.h"
#include "ui_test_support.h"

namespace {

// What the test does with one modal window (the save dialog, a confirmation, an error box).
using TDialogStep = std::function<void(QWidget* modal)>;

// Runs `action` (a button press); each time a modal window comes up meanwhile, the next step
// gets it. A step runs from a timer of its own, so that it may open a nested modal window
// (the save dialog's confirmation) and the next step still gets that one. The step waits for
// the events already queued and is dropped when its window is no longer the modal one by then:
// between a confirmation's answer and its own close the save dialog is the modal window again
// for a moment. A modal window with no step left is recorded as a failure and closed.
void DriveDialogs(const std::function<void()>& action, std::vector<TDialogStep> steps) {
  size_t next = 0;
  QWidget* current = nullptr;
  QObject alive;  // the pending steps end with this call
  QTimer watcher;
  watcher.setInterval(5);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == current) return;
    current = modal;
    if (modal == nullptr || !modal->isVisible()) return;
    QTimer::singleShot(0, &alive, [&, modal] {
      if (QApplication::activeModalWidget() != modal || !modal->isVisible()) return;
      if (next == steps.size()) {
        ADD_FAILURE() << "an unexpected modal window: " << modal->metaObject()->className() << " "
                      << modal->windowTitle().toStdString();
        modal->close();
        return;
      }
      const TDialogStep step = steps[next++];
      step(modal);
    });
  });
  watcher.start();
  action();
  watcher.stop();
  EXPECT_EQ(next, steps.size()) << "modal windows that did not come up";
}

QFileDialog* AsSaveDialog(QWidget* modal) {
  auto* dialog = qobject_cast<QFileDialog*>(modal);
  EXPECT_NE(dialog, nullptr) << "not the save dialog: " << modal->metaObject()->className();
  return dialog;
}

// Types `name` into the dialog's file name field and presses its Save button.
TDialogStep SaveAs(const QString& name) {
  return [name](QWidget* modal) {
    QFileDialog* dialog = AsSaveDialog(modal);
    if (!dialog) {
      modal->close();
      return;
    }
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    field->selectAll();
    QTest::keyClicks(field, name);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
  };
}

TDialogStep Cancel() {
  return [](QWidget* modal) {
    QFileDialog* dialog = AsSaveDialog(modal);
    if (!dialog) {
      modal->close();
      return;
    }
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  };
}

// Answers a question box with `answer`, recording its text.
TDialogStep Answer(QMessageBox::StandardButton answer, QString* text) {
  return [answer, text](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) {
      ADD_FAILURE() << "not a message box: " << modal->metaObject()->className();
      modal->close();
      return;
    }
    *text = box->text();
    box->button(answer)->click();
  };
}

// The window in a folder of its own, which is the working folder the save dialog opens in.
class ReportExportTest : public MainFormTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    savedFolder_ = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder_.path()));
    MainFormTest::SetUp();
  }
  void TearDown() override {
    MainFormTest::TearDown();
    QDir::setCurrent(savedFolder_);
  }

  QString Path(const QString& name) const { return QDir(folder_.path()).filePath(name); }
  QStringList Files() const {
    QStringList names = QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
  }
  void PressSave(std::vector<TDialogStep> steps) {
    DriveDialogs([this] { form->SaveReportSpeedButton->click(); }, std::move(steps));
  }
  // Types `text` at the end of the report pane, as the user would.
  void Type(const QString& text) {
    form->ReportRichEdit->setFocus();
    form->ReportRichEdit->moveCursor(QTextCursor::End);
    for (const QChar c : text) {
      if (c == QLatin1Char('\n'))
        QTest::keyClick(form->ReportRichEdit, Qt::Key_Return);
      else  // as a keyboard layout with the letter sends it; QTest spells out ASCII only
        QTest::sendKeyEvent(QTest::Click, form->ReportRichEdit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }

  QTemporaryDir folder_;
  QString savedFolder_;
};

TEST_F(ReportExportTest, TheExampleReportIsSavedByteForByte) {
  // The report after "Validate Extended" and "Benchmark Double" right after start.
  ASSERT_EQ(ErrorBoxTextOf([this] { form->ValidateExtendedButton->click(); }), QString());
  ASSERT_EQ(ErrorBoxTextOf([this] { form->BenchmarkDoubleButton->click(); }), QString());
  const QString figure = form->BenchEdit->text();
  ASSERT_TRUE(QRegularExpression(QStringLiteral("^\\d+$")).match(figure).hasMatch()) << figure.toStdString();
  const QString pane = "RoundExtendedTern2\tPassed\nRoundDoubleTern2\t" + figure + "\n";
  ASSERT_EQ(form->ReportRichEdit->toPlainText(), pane);

  PressSave({SaveAs(QStringLiteral("example.txt"))});
  EXPECT_EQ(ReadFile(Path("example.txt")),
            "RoundExtendedTern2\tPassed\r\nRoundDoubleTern2\t" + figure.toLatin1() + "\r\n");
  EXPECT_EQ(form->ReportRichEdit->toPlainText(), pane);
}

TEST_F(ReportExportTest, AnEmptyReportGivesAnEmptyFile) {
  PressSave({SaveAs(QStringLiteral("empty.txt"))});
  EXPECT_TRUE(QFileInfo::exists(Path("empty.txt")));
  EXPECT_EQ(QFileInfo(Path("empty.txt")).size(), 0);
}

TEST_F(ReportExportTest, TextTypedIntoThePaneIsSavedWithoutAFinalLineBreak) {
  form->AddReportLine("RoundSingleTern2", "Passed");
  Type(QStringLiteral("checked by hand\nGr\u00f6\u00dfe"));
  PressSave({SaveAs(QStringLiteral("typed.txt"))});
  EXPECT_EQ(ReadFile(Path("typed.txt")),
            "RoundSingleTern2\tPassed\r\nchecked by hand\r\nGr\xc3\xb6\xc3\x9f"
            "e");
}

TEST_F(ReportExportTest, TheDialogProposesTheReportNameInTheWorkingFolderWithTheTextFilter) {
  for (const char* name : {"lower.txt", "UPPER.TXT", "other.csv"}) WriteFile(Path(name), "x");
  QString filterShown, nameProposed, folderShown;
  QStringList listed;
  bool native = true, confirms = false, grip = false;
  QString suffix = QStringLiteral("unset");
  QWidget* shown = nullptr;
  const TDialogStep look = [&](QWidget* modal) {
    QFileDialog* dialog = AsSaveDialog(modal);
    if (!dialog) {
      modal->close();
      return;
    }
    shown = dialog;
    native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
    confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
    grip = dialog->isSizeGripEnabled();
    suffix = dialog->defaultSuffix();
    nameProposed = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    filterShown = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentText();
    folderShown = dialog->directory().absolutePath();
    // The files the user sees, once the folder has been read.
    auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    EXPECT_TRUE(QTest::qWaitFor([view] { return view->model()->rowCount(view->rootIndex()) >= 2; }, 5000));
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
      listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
    listed.sort();
    // A name chosen now is not proposed at the next press.
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("chosen.txt"));
    dialog->reject();
  };
  PressSave({look});
  EXPECT_FALSE(native);
  EXPECT_TRUE(confirms);
  EXPECT_TRUE(grip);
  EXPECT_EQ(suffix, QString());
  EXPECT_EQ(nameProposed, "RoundBenchReportPX.Txt");
  EXPECT_EQ(filterShown, "Text files (*.txt)");
  EXPECT_EQ(folderShown, QDir(folder_.path()).absolutePath());
  EXPECT_EQ(listed, (QStringList{"UPPER.TXT", "lower.txt"}));
  // Made at the first press as the window's SaveDialog1, and the same dialog at every press.
  EXPECT_EQ(shown, form->SaveDialog1);
  EXPECT_EQ(shown->objectName(), "SaveDialog1");
  EXPECT_EQ(shown->parentWidget(), form.get());

  nameProposed.clear();
  PressSave({[&](QWidget* modal) {
    EXPECT_EQ(modal, shown);
    nameProposed = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    AsSaveDialog(modal)->reject();
  }});
  EXPECT_EQ(nameProposed, "RoundBenchReportPX.Txt");
  EXPECT_EQ(Files(), (QStringList{"UPPER.TXT", "lower.txt", "other.csv"})) << "nothing saved";
}

TEST_F(ReportExportTest, TheProposedNameIsSavedAsItIs) {
  form->AddReportLine("RoundExtendedTern2", "Passed");
  PressSave({[](QWidget* modal) {
    QFileDialog* dialog = AsSaveDialog(modal);
    if (!dialog) {
      modal->close();
      return;
    }
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
  }});
  EXPECT_EQ(Files(), QStringList{"RoundBenchReportPX.Txt"});
  EXPECT_EQ(ReadFile(Path("RoundBenchReportPX.Txt")), "RoundExtendedTern2\tPassed\r\n");
}

TEST_F(ReportExportTest, ANameWithoutOrWithAnotherExtensionIsUsedAsTyped) {
  form->AddReportLine("RoundExtendedTern2", "Passed");
  PressSave({SaveAs(QStringLiteral("plain"))});
  PressSave({SaveAs(QStringLiteral("report.csv"))});
  EXPECT_EQ(Files(), (QStringList{"plain", "report.csv"}));
  EXPECT_EQ(ReadFile(Path("plain")), "RoundExtendedTern2\tPassed\r\n");
  EXPECT_EQ(ReadFile(Path("report.csv")), "RoundExtendedTern2\tPassed\r\n");
}

TEST_F(ReportExportTest, ReplacingAFileAsksFirst) {
  form->AddReportLine("RoundExtendedTern2", "Passed");
  PressSave({SaveAs(QStringLiteral("report.txt"))});
  form->AddReportLine("RoundDoubleTern2", "1234");

  // Declined: back in the dialog, then cancelled; the file stays as it was.
  QString question;
  PressSave({SaveAs(QStringLiteral("report.txt")), Answer(QMessageBox::No, &question), Cancel()});
  EXPECT_TRUE(question.contains(QStringLiteral("report.txt already exists"))) << question.toStdString();
  EXPECT_EQ(ReadFile(Path("report.txt")), "RoundExtendedTern2\tPassed\r\n");

  // Confirmed: replaced by the whole report.
  question.clear();
  PressSave({SaveAs(QStringLiteral("report.txt")), Answer(QMessageBox::Yes, &question)});
  EXPECT_FALSE(question.isEmpty());
  EXPECT_EQ(ReadFile(Path("report.txt")), "RoundExtendedTern2\tPassed\r\nRoundDoubleTern2\t1234\r\n");
  EXPECT_EQ(Files(), QStringList{"report.txt"});
}

TEST_F(ReportExportTest, CancellingSavesNothing) {
  form->AddReportLine("RoundExtendedTern2", "Passed");
  PressSave({Cancel()});
  EXPECT_EQ(Files(), QStringList{});
}

TEST_F(ReportExportTest, AFileThatCannotBeCreatedIsReportedInTheErrorBox) {
  form->AddReportLine("RoundExtendedTern2", "Passed");
  // A folder that cannot be written, even by root: a name below a plain file.
  WriteFile(Path("plain-file"), "not a folder");
  const QString path = Path("plain-file/report.txt");
  QString shown;
  PressSave({SaveAs(path), Answer(QMessageBox::Ok, &shown)});
  EXPECT_EQ(shown, "Cannot create file " + path + ".");
  EXPECT_EQ(ReadFile(Path("plain-file")), "not a folder");
  EXPECT_EQ(form->ReportRichEdit->toPlainText(), "RoundExtendedTern2\tPassed\n");
}

// Saved onto a FIFO or a device, the report goes into it and the special file stays in place;
// a device that fails the write is reported.
TEST_F(ReportExportTest, SavingOntoAFifoOrADeviceWritesIntoIt) {
  form->AddReportLine("RoundExtendedTern2", "Passed");
  const QString fifo = Path("pipe");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  QString question;
  PressSave({SaveAs(fifo), Answer(QMessageBox::Yes, &question)});
  char received[64] = {};
  EXPECT_EQ(::read(reader, received, sizeof received), 27);
  ::close(reader);
  EXPECT_EQ(QByteArray(received), "RoundExtendedTern2\tPassed\r\n");
  EXPECT_TRUE(S_ISFIFO(StatusOf(fifo).st_mode));

  const auto [null, full] = NullAndFullDevices(folder_.path());
  PressSave({SaveAs(null), Answer(QMessageBox::Yes, &question)});
  EXPECT_TRUE(S_ISCHR(StatusOf(null).st_mode));
  QString shown;
  PressSave({SaveAs(full), Answer(QMessageBox::Yes, &question), Answer(QMessageBox::Ok, &shown)});
  EXPECT_EQ(shown, "Failed to Save Stream.");
  EXPECT_TRUE(S_ISCHR(StatusOf(full).st_mode));
  EXPECT_EQ(Files(), QStringList{});
}

// A file the user may write, in a folder the user may not write to, is saved in place.
TEST_F(ReportExportTest, AWritableFileInAFolderThatCannotBeWrittenIsSavedInPlace) {
  form->AddReportLine("RoundExtendedTern2", "Passed");
  ASSERT_EQ(::chmod(QFile::encodeName(folder_.path()).constData(), 0755), 0);
  ASSERT_TRUE(QDir(folder_.path()).mkdir("locked"));
  const QString path = Path("locked/report.txt");
  WriteFile(path, QByteArray(300, 'x'));
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(Path("locked")).constData(), 0555), 0);
  QString question;
  {
    TOrdinaryUser user;
    PressSave({SaveAs(path), Answer(QMessageBox::Yes, &question)});
  }
  EXPECT_TRUE(question.contains("already exists")) << question.toStdString();
  EXPECT_EQ(ReadFile(path), "RoundExtendedTern2\tPassed\r\n");
  ASSERT_EQ(::chmod(QFile::encodeName(Path("locked")).constData(), 0755), 0);  // for the clean-up
}

// The control word loaded before the dialog comes back when it closes, whatever ran meanwhile,
// with the exception flags cleared; DefaultControlWord keeps the value last applied.
TEST_F(ReportExportTest, TheDialogLeavesTheControlWordAsItFoundIt) {
  ClickItem(form->Set8087PrecisionRadioGroup, 1);
  ClickItem(form->SetRoundModeRadioGroup, 3);
  const std::uint16_t applied = ReadControlWord();
  ASSERT_EQ(applied & 0x0F00, 0x0E00) << "Double precision, truncation";
  ASSERT_EQ(DefaultControlWord, applied);

  for (const bool save : {false, true}) {
    std::uint16_t statusInside = 0;
    const TDialogStep meddle = [&](QWidget* modal) {
      // Everything masked, then an invalid operation that leaves its flag set.
      asm volatile("fninit\n\tfldz\n\tfldz\n\tfdivrp\n\tfstp %%st(0)" ::: "memory");
      statusInside = ReadStatusWord();
      save ? SaveAs(QStringLiteral("report.txt"))(modal) : Cancel()(modal);
    };
    PressSave({meddle});
    EXPECT_EQ(statusInside & 0x01, 0x01) << "the invalid-operation flag was set in the dialog";
    EXPECT_EQ(ReadControlWord(), applied) << (save ? "saved" : "cancelled");
    EXPECT_EQ(ReadStatusWord() & ExceptionMaskBits, 0) << (save ? "saved" : "cancelled");
    EXPECT_EQ(DefaultControlWord, applied);
  }
  EXPECT_TRUE(QFileInfo::exists(Path("report.txt")));
}

TEST_F(ReportExportTest, NoDefaultPrinterIsReportedInTheErrorBox) {
  const QTemporaryDir noServer;
  setenv("CUPS_SERVER", noServer.filePath("no-such-socket").toLocal8Bit().constData(), 1);
  unsetenv("PRINTER");
  unsetenv("LPDEST");
  form->AddReportLine("RoundExtendedTern2", "Passed");
  EXPECT_EQ(ErrorBoxTextOf([this] { form->PrintSpeedButton->click(); }),
            "There is no default printer currently selected.");
  EXPECT_EQ(form->ReportRichEdit->toPlainText(), "RoundExtendedTern2\tPassed\n");
}

}  // namespace
