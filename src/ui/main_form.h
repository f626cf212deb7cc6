// MainForm, the workbench's one window: its controls, the state it sets up when it is created,
// the settings and candidate-selection handlers, the "Develop" probe and the report pane's one
// writer, AddReportLine.
//
// Every control is a public member named as its objectName, so commands and tests reach them by
// name. The commands live in files of their own (main_form_validation.cpp,
// main_form_benchmark.cpp, report_export.cpp). To add one: declare its handler in its section
// below, define it in its file (listed in src/ui/CMakeLists.txt), and connect it in its section
// of ConnectCommands (main_form.cpp) with OnClicked(button, &TMainForm::Handler), or with
// OnCommand for one that runs sweeps or timed runs, which shows the busy pointer meanwhile, and
// give its button a tooltip in SetToolTips. OnClicked runs the handler through HandleEvent,
// which shows any error in the error box. A handler that calls
// another handler or sets a list's ItemIndex in code lets that one's errors propagate to it.
#pragma once

#include <QWidget>

#include <string_view>

class QAbstractButton;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TRadioGroup;
class TReportRichEdit;

class TMainForm : public QWidget {
  Q_OBJECT

 public:
  static constexpr int ClientWidth = 684;
  static constexpr int ClientHeight = 572;

  explicit TMainForm(QWidget* parent = nullptr);

  // The probe.
  QLabel* Label1;
  QLineEdit* XEdit;
  QLabel* Label2;
  QLineEdit* IEdit;
  QPushButton* DevelopButton;
  // The x87 settings.
  TRadioGroup* Set8087PrecisionRadioGroup;
  TRadioGroup* SetRoundModeRadioGroup;
  // The candidate lists.
  TRadioGroup* FunctionExtendedSelectionRadioGroup;
  TRadioGroup* FunctionDoubleSelectionRadioGroup;
  TRadioGroup* FunctionSingleSelectionRadioGroup;
  // The report.
  QLabel* Label3;
  TReportRichEdit* ReportRichEdit;
  QLabel* Label5;
  QLineEdit* ErrorEdit;
  QLabel* Label4;
  QLineEdit* BenchEdit;
  QPushButton* ClearButton;
  // The commands.
  QPushButton* ValidateExtendedButton;
  QPushButton* ValidateDoubleButton;
  QPushButton* ValidateSingleButton;
  QPushButton* BenchmarkExtendedButton;
  QPushButton* BenchmarkDoubleButton;
  QPushButton* BenchmarkSingleButton;
  QPushButton* BenchExtendedRTLButton;
  QPushButton* BenchDoubleRTLButton;
  QPushButton* BenchSingleRTLButton;
  QPushButton* BenchmarkAllButton;
  QPushButton* ValidateAllButton;
  QPushButton* CloseBitBtn;
  // The toolbar, and the save dialog: made, configured and shown by the save command at the
  // first save (a file dialog reads the folder and the MIME database when it is made, which
  // the window's start need not wait for), then kept.
  QFrame* Panel1;
  QToolButton* SaveReportSpeedButton;
  QToolButton* PrintSpeedButton;
  QFileDialog* SaveDialog1 = nullptr;

  // Handlers of the window (main_form.cpp).
  void FormCreate();
  void Set8087PrecisionRadioGroupClick();
  void SetRoundModeRadioGroupClick();
  void FunctionExtendedSelectionRadioGroupClick();
  void FunctionDoubleSelectionRadioGroupClick();
  void FunctionSingleSelectionRadioGroupClick();
  void DevelopButtonClick();
  void ClearButtonClick();

  // Appends label, tab, value as the report's new last line; throws TWorkbenchError
  // "RichEdit line insertion error", appending nothing, when the pane cannot take it whole.
  void AddReportLine(std::string_view label, std::string_view value);

  // Paints every pending change of the window now, handling no other event: the batch
  // commands show their progress with it while they block the event loop.
  void RepaintNow();

  // Validation commands (main_form_validation.cpp).
  void ValidateExtendedButtonClick();
  void ValidateDoubleButtonClick();
  void ValidateSingleButtonClick();
  void ValidateAllButtonClick();

  // Benchmark commands (main_form_benchmark.cpp).
  void BenchmarkExtendedButtonClick();
  void BenchmarkDoubleButtonClick();
  void BenchmarkSingleButtonClick();
  void BenchExtendedRTLButtonClick();
  void BenchDoubleRTLButtonClick();
  void BenchSingleRTLButtonClick();
  void BenchmarkAllButtonClick();

  // Report export (report_export.cpp).
  void SaveReportSpeedButtonClick();
  void PrintSpeedButtonClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void SetTabOrder();
  void ConnectCommands();
  // What each control does, shown when the pointer rests on it; the texts shown stay as they are.
  void SetToolTips();
  // Connects the button's click to `handler` through HandleEvent.
  void OnClicked(QAbstractButton* button, void (TMainForm::*handler)());
  // The same for a command that runs for a while: the busy pointer shows until it has ended, and
  // is gone before an error box of it opens.
  void OnCommand(QAbstractButton* button, void (TMainForm::*handler)());

  QWidget* client_;  // the client area; scroll bars show when the window is smaller
};
