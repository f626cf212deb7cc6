/*
 * Builds the workbench window and routes its events. The constructor sets the font, creates the
 * controls at fixed places on a client widget inside a scroll area, chains the Tab order, adds
 * tooltips, connects the commands and then puts the start-up state in place; the later steps use
 * what the earlier ones made. Apart from Close, a button's click goes through OnClicked or
 * OnCommand into HandleEvent and from there to a member function. A selection in a list sets state
 * that outlives the click: the x87 precision or rounding, or the installed rounding function.
 * Develop converts X under that state and writes the result to I.
 */
#include "ui/main_form.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/candidates.h"
#include "core/control_word.h"
#include "core/report_line.h"
#include "core/text_conversion.h"
#include "core/x87_fault.h"
#include "ui/application_errors.h"
#include "ui/radio_group.h"
#include "ui/report_rich_edit.h"
#include "ui/toolbar_pictures.h"

namespace {

const QString Caption = QStringLiteral("Round Benchmark & Validation for Corvala Version 1.1 ");

// The Extended nearest 458792/7, the probe's start-up value (folded at compile time, correctly
// rounded to the 64-bit significand).
constexpr long double XStartValue = 458792.0L / 7.0L;

// In points, not pixels: FormCreate hands it to the report pane's SetTabStop.
constexpr qreal ReportTabStopPoints = 130;
// Shared by CreateControls and eventFilter, so that the panel keeps its height when its width
// changes. The controls below it start at 48 or lower; a taller panel would cover them.
constexpr int Panel1Height = 41;

// "MS Sans Serif" 8 pt where it is installed, the desktop's sans font at 8 pt otherwise. The
// font database's list of families tells, without loading a font as matching one would (the
// program fills the database on a thread of its own while Qt starts).
QFont WorkbenchFont() {
  const QString classic = QStringLiteral("MS Sans Serif");
  // The comparison ignores case, so a family listed as "MS SANS SERIF" counts as installed.
  QFont font = QFontDatabase::families().contains(classic, Qt::CaseInsensitive)
                   ? QFont(classic)
                   : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  // Set on either font, since the system's general font comes with a size of its own.
  font.setPointSize(8);
  return font;
}

// Returns the control with its own type, so a caller can create, name and place it in one
// expression and still call the members of its class. The coordinates are relative to the
// control's parent.
template <typename Control>
Control* Place(Control* control, const char* name, int left, int top, int width, int height) {
  control->setObjectName(QLatin1String(name));
  control->setGeometry(left, top, width, height);
  return control;
}

// A label keeps its place and grows to its text, as the classic label sized itself to its text:
// the sizes given are those of the classic font, and the fallback font may be wider.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int left, int top, int width, int height) {
  auto* label = Place(new QLabel(QLatin1String(text), parent), name, left, top, width, height);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // expandedTo takes the larger value in each direction, so a label never gets smaller than the
  // size given. For 7 by 13 and a size hint of 6 by 15, the label becomes 7 by 15.
  label->resize(label->sizeHint().expandedTo(QSize(width, height)));
  return label;
}

// A button keeps its place and size unless its text would not fit within its bevel in the
// window's font (the sizes are those of the classic font): then it grows to the right until it
// does, by the few pixels a wider font needs.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, int left, int top, int width, int height) {
  auto* button = Place(new QPushButton(QLatin1String(text), parent), name, left, top, width, height);
  const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
  // TextShowMnemonic measures the text as it is drawn, so the ampersand of "&Close" adds no width.
  // The frame counts twice, for the left and the right edge: a text 70 wide in a frame of 2 needs
  // 74 and leaves a button of 75 alone, while one 80 wide needs 84 and widens it.
  const int needed = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width() + 2 * frame;
  if (needed > width) button->resize(needed, height);
  return button;
}

// The fields and the report pane: tooltip colours, and the focus only by a click.
void MakeField(QWidget* field) {
  // The tooltip's inactive colours are read, but setColor without a colour group stores them for
  // the active, inactive and disabled states alike, so a field looks the same with and without the
  // focus.
  const QPalette tip = QToolTip::palette();
  QPalette palette = field->palette();
  palette.setColor(QPalette::Base, tip.color(QPalette::Inactive, QPalette::ToolTipBase));
  palette.setColor(QPalette::Text, tip.color(QPalette::Inactive, QPalette::ToolTipText));
  field->setPalette(palette);
  // A click still gives the focus, to type in a field or to select its text, but Tab passes the
  // field by. This agrees with SetTabOrder, which leaves the fields out of its chain.
  field->setFocusPolicy(Qt::ClickFocus);
}

// The edit fields share one size, 121 by 21, so callers give the place alone.
QLineEdit* MakeEdit(QWidget* parent, const char* name, int left, int top) {
  auto* edit = Place(new QLineEdit(parent), name, left, top, 121, 21);
  MakeField(edit);
  return edit;
}

// Keeps the order of the candidates, so an item's index in the radio group is also the candidate's
// index in its list. The selection handlers pass that index on; sorting or filtering here would
// make them install another function than the one shown.
template <typename List>
QStringList LabelsOf(const List& candidates) {
  QStringList labels;
  for (const auto& candidate : candidates)
    labels << QString::fromUtf8(candidate.label.data(), static_cast<qsizetype>(candidate.label.size()));
  return labels;
}

// The height is 105 for each group, whatever its number of items; the columns in CreateControls,
// with tops 112 apart, count on it.
TRadioGroup* MakeRadioGroup(QWidget* parent, const char* name, const char* caption, const QStringList& items,
                            int selected, int left, int top, int width) {
  auto* group = Place(new TRadioGroup(QLatin1String(caption), items, parent), name, left, top, width, 105);
  group->SetItemIndex(selected);  // no selection event is connected yet
  return group;
}

// Top and size are fixed to sit within the 41 pixels of the panel, so a caller chooses just the
// left edge. Without a focus policy, a click on the toolbar leaves the keyboard focus where it
// was.
QToolButton* MakeSpeedButton(QWidget* panel, const char* name, const QIcon& picture, int left) {
  auto* button = Place(new QToolButton(panel), name, left, 8, 23, 22);
  button->setIcon(picture);
  button->setIconSize(QSize(16, 16));
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

// The font comes before CreateControls because MakeLabel and MakeButton measure their texts in the
// font they inherit. SetTabOrder, SetToolTips and ConnectCommands dereference the controls, so
// they must follow it.
TMainForm::TMainForm(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(Caption);
  setFont(WorkbenchFont());
  CreateControls();
  SetTabOrder();
  SetToolTips();
  ConnectCommands();

  // This is the starting size; the scroll area lets the user make the window smaller than the
  // client widget.
  resize(ClientWidth, ClientHeight);
  const QRect desktop = screen()->availableGeometry();
  // The centre of the available area less half the window's size gives the top left corner. With
  // an area of 1920 by 1080 at the origin the centre is (959, 539).
  move(desktop.center() - QPoint(ClientWidth / 2, ClientHeight / 2));
  // The same button heads the chain in SetTabOrder, so Tab starts from the beginning of the order.
  BenchmarkAllButton->setFocus();

  // Runs last, since it reads the lists and fills the fields. Through HandleEvent an error here
  // ends in the error box and the constructor still completes.
  HandleEvent([this] { FormCreate(); });
}

// The controls become children of client_, not of the form, so that they scroll together. Qt's
// parents own them: the member pointers are for access and need no delete.
void TMainForm::CreateControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* scrollArea = new QScrollArea(this);
  scrollArea->setFrameShape(QFrame::NoFrame);
  scrollArea->setFocusPolicy(Qt::NoFocus);
  // The client widget grows with the window, and below its minimum size the scroll area shows
  // scroll bars instead of squeezing it.
  scrollArea->setWidgetResizable(true);
  layout->addWidget(scrollArea);
  client_ = new QWidget(scrollArea);  // the window's font from the start: setWidget changes no font
  client_->setMinimumSize(ClientWidth, ClientHeight);
  client_->installEventFilter(this);  // Panel1 follows its width
  QWidget* c = client_;

  Label1 = MakeLabel(c, "Label1", "X", 24, 56, 7, 13);
  XEdit = MakeEdit(c, "XEdit", 24, 72);
  Label2 = MakeLabel(c, "Label2", "I", 24, 96, 3, 13);
  IEdit = MakeEdit(c, "IEdit", 24, 112);
  DevelopButton = MakeButton(c, "DevelopButton", "Develop", 48, 144, 75, 25);

  // The order of the items is a contract with Set8087PrecisionRadioGroupClick, which switches on
  // the index. The preselected 2 is "Extended", the case that applies pcExtended.
  Set8087PrecisionRadioGroup = MakeRadioGroup(c, "Set8087PrecisionRadioGroup", "Set 8087 CW - Precision",
                                              {"Single", "Double", "Extended"}, 2, 24, 176, 145);
  // Here too the order must match the switch, in SetRoundModeRadioGroupClick; the preselected 0 is
  // rmNearest.
  SetRoundModeRadioGroup = MakeRadioGroup(c, "SetRoundModeRadioGroup", "Set Round Mode",
                                          {"rmNearest", "rmDown", "rmUp", "rmTruncate"}, 0, 24, 288, 145);
  FunctionExtendedSelectionRadioGroup =
      MakeRadioGroup(c, "FunctionExtendedSelectionRadioGroup", "Function Extended Selection",
                     LabelsOf(ExtendedCandidates), 0, 184, 64, 185);
  FunctionDoubleSelectionRadioGroup =
      MakeRadioGroup(c, "FunctionDoubleSelectionRadioGroup", "Function Double Selection", LabelsOf(DoubleCandidates), 0,
                     184, 176, 185);
  FunctionSingleSelectionRadioGroup =
      MakeRadioGroup(c, "FunctionSingleSelectionRadioGroup", "Function Single Selection", LabelsOf(SingleCandidates), 0,
                     184, 288, 185);

  Label3 = MakeLabel(c, "Label3", "Report", 384, 48, 32, 13);
  ReportRichEdit = Place(new TReportRichEdit(c), "ReportRichEdit", 384, 64, 281, 329);
  MakeField(ReportRichEdit);
  Label5 = MakeLabel(c, "Label5", "Error", 32, 408, 22, 13);
  ErrorEdit = MakeEdit(c, "ErrorEdit", 32, 424);
  Label4 = MakeLabel(c, "Label4", "Benchmark", 176, 408, 54, 13);
  BenchEdit = MakeEdit(c, "BenchEdit", 176, 424);
  ClearButton = MakeButton(c, "ClearButton", "Clear", 488, 408, 75, 25);

  ValidateExtendedButton = MakeButton(c, "ValidateExtendedButton", "Validate Extended", 32, 464, 121, 25);
  ValidateDoubleButton = MakeButton(c, "ValidateDoubleButton", "Validate Double", 32, 496, 121, 25);
  ValidateSingleButton = MakeButton(c, "ValidateSingleButton", "Validate Single", 32, 528, 121, 25);
  BenchmarkExtendedButton = MakeButton(c, "BenchmarkExtendedButton", "Benchmark Extended", 176, 464, 121, 25);
  BenchmarkDoubleButton = MakeButton(c, "BenchmarkDoubleButton", "Benchmark Double", 176, 496, 121, 25);
  BenchmarkSingleButton = MakeButton(c, "BenchmarkSingleButton", "Benchmark Single", 176, 528, 121, 25);
  BenchExtendedRTLButton = MakeButton(c, "BenchExtendedRTLButton", "Bench Extended RTL", 320, 464, 113, 25);
  BenchDoubleRTLButton = MakeButton(c, "BenchDoubleRTLButton", "Bench Double RTL", 320, 496, 113, 25);
  BenchSingleRTLButton = MakeButton(c, "BenchSingleRTLButton", "Bench Single RTL", 320, 528, 113, 25);
  BenchmarkAllButton = MakeButton(c, "BenchmarkAllButton", "Benchmark All", 480, 464, 89, 33);
  ValidateAllButton = MakeButton(c, "ValidateAllButton", "Validate All", 480, 504, 89, 33);
  // The ampersand underlines the C and makes Alt+C press the button.
  CloseBitBtn = MakeButton(c, "CloseBitBtn", "&Close", 592, 528, 75, 25);
  CloseBitBtn->setIcon(ClosePicture());

  Panel1 = Place(new QFrame(c), "Panel1", 0, 0, ClientWidth, Panel1Height);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  // The speed buttons are children of Panel1, so 16 and 48 count from the panel's left edge.
  SaveReportSpeedButton = MakeSpeedButton(Panel1, "SaveReportSpeedButton", SaveReportPicture(), 16);
  PrintSpeedButton = MakeSpeedButton(Panel1, "PrintSpeedButton", PrintPicture(), 48);

  // Put in last, when Panel1 exists: from here on the scroll area resizes client_, and eventFilter
  // uses Panel1 at each such resize.
  scrollArea->setWidget(client_);
}

// Tab visits the buttons and lists in this order; a list is entered at its selected item (each
// list lets only that item take the Tab focus, TRadioGroup). The fields, the report pane,
// the labels and the toolbar are not in the chain.
void TMainForm::SetTabOrder() {
  QList<QWidget*> chain;
  const auto add = [&chain](QWidget* control) {
    // A group is replaced by its buttons, because they are what takes the focus. The whole list
    // goes in, not just the item selected now, so the order still holds after the selection
    // changes.
    if (auto* group = qobject_cast<TRadioGroup*>(control)) {
      for (int index = 0; index < group->Count(); ++index) chain << group->Button(index);
    } else {
      chain << control;
    }
  };
  // The element type is spelled out because the pointers have different classes, from which no
  // common list type could be deduced.
  for (QWidget* control : std::initializer_list<QWidget*>{
           BenchmarkAllButton, DevelopButton, FunctionExtendedSelectionRadioGroup, Set8087PrecisionRadioGroup,
           SetRoundModeRadioGroup, ValidateExtendedButton, BenchmarkExtendedButton, CloseBitBtn,
           FunctionDoubleSelectionRadioGroup, FunctionSingleSelectionRadioGroup, ValidateAllButton,
           BenchmarkDoubleButton, BenchmarkSingleButton, ValidateDoubleButton, ValidateSingleButton,
           BenchExtendedRTLButton, BenchDoubleRTLButton, BenchSingleRTLButton, ClearButton})
    add(control);
  // Each call puts the second widget right after the first, so the links must be made from front
  // to back: Benchmark All to Develop, then Develop to the first Extended item, and so on.
  // Starting at 1 gives each step a predecessor.
  for (qsizetype index = 1; index < chain.size(); ++index) setTabOrder(chain[index - 1], chain[index]);
}

// For commands that run without the busy pointer. The handler is captured by value, as the lambda
// outlives this call, and passing the form as context ends the connection when the form is
// destroyed.
void TMainForm::OnClicked(QAbstractButton* button, void (TMainForm::*handler)()) {
  connect(button, &QAbstractButton::clicked, this,
          [this, handler] { HandleEvent([this, handler] { (this->*handler)(); }); });
}

namespace {

// The busy pointer over the application's windows for as long as it lives. Qt sends the change
// to the display at once, so it shows although the command blocks the event loop meanwhile.
class TBusyPointer {
 public:
  // Qt keeps override cursors on a stack: the constructor pushes one and the destructor pops it,
  // so the two must stay paired, also when a command ends with an exception.
  TBusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyPointer() { QApplication::restoreOverrideCursor(); }
  // A copy would pop the stack a second time without having pushed.
  TBusyPointer(const TBusyPointer&) = delete;
  TBusyPointer& operator=(const TBusyPointer&) = delete;
};

}  // namespace

// Like OnClicked, but with the busy pointer around the handler. The pointer object lives inside
// the function given to HandleEvent, so it is gone, by return or by unwinding, before HandleEvent
// shows an error box; declared outside, it would leave the wait cursor over that box.
void TMainForm::OnCommand(QAbstractButton* button, void (TMainForm::*handler)()) {
  connect(button, &QAbstractButton::clicked, this, [this, handler] {
    HandleEvent([this, handler] {
      const TBusyPointer busy;
      (this->*handler)();
    });
  });
}

void TMainForm::SetToolTips() {
  // Texts used by more than one control are named once, so that a label and its field, or the
  // three buttons of a row, cannot drift apart.
  const char* const x = "The value the probe rounds: decimal text, with your locale's decimal separator";
  const char* const i = "The probe's integer result; after a benchmark, the run's check value I1 div I2";
  const char* const report =
      "One line per validation (Passed or Failed) or benchmark (the time in hundredths of a second); "
      "save or print it with the buttons above";
  const char* const error = "Green when the last single validation passed, red when it failed";
  const char* const figure = "The last benchmark's time, in hundredths of a second";
  const char* const validate = "Check the selected %1 candidate against the processor's own rounding";
  const char* const benchmark = "Time the selected %1 candidate, in hundredths of a second";
  const char* const reference = "Time the reference rounding (RTL: the processor's own FISTP) on %1 values";
  const struct {
    QWidget* control;
    const char* text;
    // The empty default marks a text without a placeholder, so most rows of the table give two
    // values.
    const char* width = "";  // for %1
  } tips[] = {
      {Label1, x},
      {XEdit, x},
      {Label2, i},
      {IEdit, i},
      {DevelopButton,
       "Round X to a 64-bit integer with the selected Extended candidate, under the precision and "
       "rounding chosen, and show it in I"},
      {Set8087PrecisionRadioGroup,
       "The x87 precision control every run uses: 24, 53 or 64 significand bits for the results of "
       "arithmetic (the integer stores themselves ignore it)"},
      {Set8087PrecisionRadioGroup->Button(0), "24-bit significand"},
      {Set8087PrecisionRadioGroup->Button(1), "53-bit significand"},
      {Set8087PrecisionRadioGroup->Button(2), "64-bit significand"},
      {SetRoundModeRadioGroup, "The x87 rounding control every conversion and run uses"},
      {SetRoundModeRadioGroup->Button(0), "Round to the nearest integer, a tie to the even one"},
      {SetRoundModeRadioGroup->Button(1), "Round down, toward -infinity"},
      {SetRoundModeRadioGroup->Button(2), "Round up, toward +infinity"},
      {SetRoundModeRadioGroup->Button(3), "Round toward zero (truncate)"},
      {FunctionExtendedSelectionRadioGroup,
       "The Extended (80-bit) candidate that Develop, Validate Extended and Benchmark Extended run"},
      {FunctionDoubleSelectionRadioGroup,
       "The Double (64-bit) candidate that Validate Double and Benchmark Double run"},
      {FunctionSingleSelectionRadioGroup,
       "The Single (32-bit) candidate that Validate Single and Benchmark Single run"},
      {Label3, report},
      {ReportRichEdit, report},
      {Label5, error},
      {ErrorEdit, error},
      {Label4, figure},
      {BenchEdit, figure},
      {ClearButton, "Empty the report"},
      {ValidateExtendedButton, validate, "Extended"},
      {ValidateDoubleButton, validate, "Double"},
      {ValidateSingleButton, validate, "Single"},
      {ValidateAllButton, "Check all seven candidates, one report line each"},
      {BenchmarkExtendedButton, benchmark, "Extended"},
      {BenchmarkDoubleButton, benchmark, "Double"},
      {BenchmarkSingleButton, benchmark, "Single"},
      {BenchExtendedRTLButton, reference, "Extended"},
      {BenchDoubleRTLButton, reference, "Double"},
      {BenchSingleRTLButton, reference, "Single"},
      {BenchmarkAllButton, "Time the three references, then every candidate of every list, ten report lines"},
      {CloseBitBtn, "Close the workbench"},
      {SaveReportSpeedButton, "Save the report as a text file"},
      {PrintSpeedButton, "Print the report"},
  };
  for (const auto& tip : tips) {
    const QString text = QString::fromUtf8(tip.text);
    // Only a row with a width goes through arg, as Qt warns when arg finds no place marker. With
    // "Single", the validate text becomes "Check the selected Single candidate against the
    // processor's own rounding".
    tip.control->setToolTip(*tip.width ? text.arg(QLatin1String(tip.width)) : text);
  }
  // Each candidate is the same FLD and FISTP; they differ in how they address memory.
  for (TRadioGroup* list :
       {FunctionExtendedSelectionRadioGroup, FunctionDoubleSelectionRadioGroup, FunctionSingleSelectionRadioGroup}) {
    for (int index = 0; index < list->Count(); ++index) {
      const QString label = list->ItemText(index);
      // The description is chosen by the end of the label, so it follows the candidate when a list
      // is reordered. A label with neither ending gets the last text, so a new kind of candidate
      // needs a branch of its own here.
      list->Button(index)->setToolTip(
          QLatin1String(label.endsWith(QLatin1String("Tern4")) ? "Argument and result addressed from the stack pointer"
                        : label.endsWith(QLatin1String("Ibis"))
                            ? "Argument and result addressed through a register"
                            : "Argument addressed from the frame pointer, result from the stack pointer"));
    }
  }
}

// The one place where the window's events meet their handlers.
void TMainForm::ConnectCommands() {
  // The lists are connected after MakeRadioGroup has preselected their items, so the initial
  // selection reaches no handler. FormCreate makes up for that.
  Set8087PrecisionRadioGroup->SetOnClick([this] { Set8087PrecisionRadioGroupClick(); });
  SetRoundModeRadioGroup->SetOnClick([this] { SetRoundModeRadioGroupClick(); });
  FunctionExtendedSelectionRadioGroup->SetOnClick([this] { FunctionExtendedSelectionRadioGroupClick(); });
  FunctionDoubleSelectionRadioGroup->SetOnClick([this] { FunctionDoubleSelectionRadioGroupClick(); });
  FunctionSingleSelectionRadioGroup->SetOnClick([this] { FunctionSingleSelectionRadioGroupClick(); });
  OnClicked(DevelopButton, &TMainForm::DevelopButtonClick);
  OnClicked(ClearButton, &TMainForm::ClearButtonClick);
  connect(CloseBitBtn, &QPushButton::clicked, this, &QWidget::close);

  // Validation commands (main_form_validation.cpp).
  OnCommand(ValidateExtendedButton, &TMainForm::ValidateExtendedButtonClick);
  OnCommand(ValidateDoubleButton, &TMainForm::ValidateDoubleButtonClick);
  OnCommand(ValidateSingleButton, &TMainForm::ValidateSingleButtonClick);
  OnCommand(ValidateAllButton, &TMainForm::ValidateAllButtonClick);

  // Benchmark commands (main_form_benchmark.cpp).
  OnCommand(BenchmarkExtendedButton, &TMainForm::BenchmarkExtendedButtonClick);
  OnCommand(BenchmarkDoubleButton, &TMainForm::BenchmarkDoubleButtonClick);
  OnCommand(BenchmarkSingleButton, &TMainForm::BenchmarkSingleButtonClick);
  OnCommand(BenchExtendedRTLButton, &TMainForm::BenchExtendedRTLButtonClick);
  OnCommand(BenchDoubleRTLButton, &TMainForm::BenchDoubleRTLButtonClick);
  OnCommand(BenchSingleRTLButton, &TMainForm::BenchSingleRTLButtonClick);
  OnCommand(BenchmarkAllButton, &TMainForm::BenchmarkAllButtonClick);

  // Report export (report_export.cpp).
  OnClicked(SaveReportSpeedButton, &TMainForm::SaveReportSpeedButtonClick);
  OnClicked(PrintSpeedButton, &TMainForm::PrintSpeedButtonClick);
}

// Panel1 belongs to no layout, so its width is set by hand whenever client_ changes size. The
// event arrives after the change, so width() is already the new one. The result comes from the
// base class, so that client_ still receives the event itself.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_ && event->type() == QEvent::Resize) Panel1->setGeometry(0, 0, client_->width(), Panel1Height);
  return QWidget::eventFilter(watched, event);
}

void TMainForm::FormCreate() {
  // Called directly, because preselecting the items raised no event: without these two calls the
  // x87 control word would not yet follow what the lists show.
  Set8087PrecisionRadioGroupClick();
  SetRoundModeRadioGroupClick();
  // Installed by name, while the lists preselect their item 0; a change to the first candidate of
  // a list or to its preselection needs the matching change here.
  RoundExtendedFunction = RoundExtendedTern2;
  RoundDoubleFunction = RoundDoubleTern2;
  RoundSingleFunction = RoundSingleTern2;
  // The value is 65541.714285..., written with the user's decimal separator because
  // DevelopButtonClick reads the field back with the same one.
  XEdit->setText(QString::fromStdString(ExtendedToGeneralText(XStartValue, UserDecimalSeparator())));
  IEdit->clear();
  ErrorEdit->clear();
  BenchEdit->clear();
  ReportRichEdit->clear();
  ReportRichEdit->SetTabStop(ReportTabStopPoints);
}

void TMainForm::Set8087PrecisionRadioGroupClick() {
  switch (Set8087PrecisionRadioGroup->ItemIndex()) {
    case 0:
      ApplyPrecisionControl(pcSingle);
      break;
    case 1:
      ApplyPrecisionControl(pcDouble);
      break;
    case 2:
      ApplyPrecisionControl(pcExtended);
      break;
    default:
      break;  // nothing selected: the precision stays
  }
}

void TMainForm::SetRoundModeRadioGroupClick() {
  switch (SetRoundModeRadioGroup->ItemIndex()) {
    case 1:
      ApplyRoundingControl(rmDown);
      break;
    case 2:
      ApplyRoundingControl(rmUp);
      break;
    case 3:
      ApplyRoundingControl(rmTruncate);
      break;
    default:
      // Covers index 0, rmNearest, and also an index outside the list. Unlike the precision, the
      // rounding is thus set on each call.
      ApplyRoundingControl(rmNearest);
      break;
  }
}

void TMainForm::FunctionExtendedSelectionRadioGroupClick() {
  InstallExtendedFunction(FunctionExtendedSelectionRadioGroup->ItemIndex());
}

void TMainForm::FunctionDoubleSelectionRadioGroupClick() {
  InstallDoubleFunction(FunctionDoubleSelectionRadioGroup->ItemIndex());
}

void TMainForm::FunctionSingleSelectionRadioGroupClick() {
  InstallSingleFunction(FunctionSingleSelectionRadioGroup->ItemIndex());
}

// The probe: X converted to an Extended, rounded by the installed Extended candidate. An X out
// of the Int64 range makes the candidate's integer store fault; RoundChecked sees it at once.
void TMainForm::DevelopButtonClick() {
  // The text is converted at each click, so an edit of X counts without any event of its own.
  const long double x = TextToExtended(XEdit->text().toStdString(), UserDecimalSeparator());
  // For the start-up X the result is 65542 under rmNearest and rmUp, and 65541 under rmDown and
  // rmTruncate.
  const std::int64_t result = RoundChecked(RoundExtendedFunction, x);
  // Written last, so an error in the conversion or the rounding leaves the previous result in the
  // field.
  IEdit->setText(QString::fromStdString(Int64ToText(result)));
}

void TMainForm::ClearButtonClick() { ReportRichEdit->clear(); }

// Lines are added to what the pane holds and pile up until it is cleared. The formatted text is
// taken as UTF-8.
void TMainForm::AddReportLine(std::string_view label, std::string_view value) {
  ReportRichEdit->AppendLine(QString::fromStdString(ReportLine(label, value)));
}

// Paints at once. A command blocks the event loop while it runs, so update(), which queues the
// painting, would show nothing until the command had returned.
void TMainForm::RepaintNow() { repaint(); }
