// MainForm as the user meets it: caption, controls, places, texts, fonts, colours, focus, the
// state after creation and the settings and selection handlers.
#include <QApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/candidates.h"
#include "core/control_word.h"
#include "ui/application_errors.h"
#include "ui/radio_group.h"
#include "ui/report_rich_edit.h"
#include "ui/toolbar_pictures.h"
#include "ui_test_support.h"

namespace {

// Looks a control up by its object name anywhere below the form. It gives null when no widget
// bears the name, so a misspelt name fails the pointer comparison that uses it.
QWidget* Control(TMainForm& form, const char* name) { return form.findChild<QWidget*>(name); }

// The start-up word as the unit reads it back (reserved bit 6 reads as 1); the apply operations
// carry it over as read, so it is also what FormCreate leaves in DefaultControlWord.
constexpr std::uint16_t StartupWordAsRead = 0x1372;

// The caption is compared whole, including the blank at its end. Form and scroll viewport must
// have the same size, which leaves no room for a frame or a scroll bar between the window's edge
// and the client area.
TEST_F(MainFormTest, CaptionAndClientArea) {
  EXPECT_EQ(form->objectName(), "MainForm");
  EXPECT_EQ(form->windowTitle(), "Round Benchmark & Validation for Corvala Version 1.1 ");
  EXPECT_EQ(form->size(), QSize(684, 572));
  auto* scrollArea = form->findChild<QScrollArea*>();
  ASSERT_NE(scrollArea, nullptr);
  EXPECT_EQ(scrollArea->viewport()->size(), QSize(684, 572));
  EXPECT_FALSE(scrollArea->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(scrollArea->verticalScrollBar()->isVisible());
}

// The controls of the client area, and those of the toolbar panel: what the layout must keep
// apart and whole. Their exact places and texts are the reference picture's
// (MainForm.MatchesItsReferencePictureOnX11).
QList<QWidget*> PlacedControls(QWidget* parent) { return parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly); }

TEST_F(MainFormTest, TheControlsLieInTheClientAreaApart) {
  // The client widget is reached through Panel1, which is one of its direct children.
  // PlacedControls does not descend further, so radio buttons and the toolbar's buttons are not
  // among these controls.
  QWidget* client = form->Panel1->parentWidget();
  const QList<QWidget*> controls = PlacedControls(client);
  // Fatal on a mismatch: a control added to or taken from the window must be counted here before
  // its place is judged.
  ASSERT_EQ(controls.size(), 30);  // 5 labels, 4 fields, the report, 5 lists, 14 buttons, Panel1
  const QRect area(0, 0, TMainForm::ClientWidth, TMainForm::ClientHeight);
  for (qsizetype i = 0; i < controls.size(); ++i) {
    const std::string name = controls[i]->objectName().toStdString();
    EXPECT_FALSE(name.empty());
    EXPECT_TRUE(controls[i]->isVisible()) << name;
    EXPECT_TRUE(area.contains(controls[i]->geometry())) << name;
    // Starting at i + 1 compares each pair once and no control with itself: 30 controls give 30 *
    // 29 / 2 = 435 pairs.
    for (qsizetype j = i + 1; j < controls.size(); ++j)
      EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
          << name << " overlaps " << controls[j]->objectName().toStdString();
  }
  const QList<QWidget*> tools = PlacedControls(form->Panel1);
  // Has to be fatal, because the lines below index both entries.
  ASSERT_EQ(tools.size(), 2);
  EXPECT_TRUE(form->Panel1->contentsRect().contains(tools[0]->geometry()));
  EXPECT_TRUE(form->Panel1->contentsRect().contains(tools[1]->geometry()));
  EXPECT_FALSE(tools[0]->geometry().intersects(tools[1]->geometry()));
  // The save dialog is made at the first save, not with the window.
  EXPECT_EQ(form->SaveDialog1, nullptr);
  // The member being null would not rule out a dialog made under another name, so the whole tree
  // below the form is searched as well.
  EXPECT_EQ(form->findChild<QFileDialog*>(), nullptr);
}

// Every text the window shows fits where it is shown, in the window's font, whatever that font
// is (the classic one or the desktop's): labels, button texts, list captions and items.
TEST_F(MainFormTest, EveryTextFitsItsControlInTheWindowsFont) {
  // Measures a text in the control's own font and compares it with the room given.
  // TextShowMnemonic leaves the ampersand that marks a mnemonic out of the width, as it is not
  // drawn. The checks are not fatal, so one run lists all the texts that are too large.
  const auto fits = [&](QWidget* control, const QString& text, const QRect& room) {
    const QFontMetrics metrics(control->font());
    const QSize needed = metrics.size(Qt::TextShowMnemonic, text);
    EXPECT_LE(needed.width(), room.width()) << control->objectName().toStdString() << ": " << text.toStdString();
    EXPECT_LE(needed.height(), room.height()) << control->objectName().toStdString() << ": " << text.toStdString();
  };
  // The edit fields, the report pane and Panel1 match none of the three casts below; for them the
  // font comparison is the whole check.
  for (QWidget* control : PlacedControls(form->Panel1->parentWidget())) {
    EXPECT_EQ(control->font(), form->font()) << control->objectName().toStdString();
    if (auto* label = qobject_cast<QLabel*>(control)) {
      EXPECT_FALSE(label->text().isEmpty());
      fits(label, label->text(), label->contentsRect());
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
      // Within the bevel, beside the icon.
      const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
      // The bevel takes its width from all four sides, then an icon takes its own width and 4
      // pixels more. A 75 x 25 button with a frame of 2 has 71 x 21 left, and with a 16-pixel icon
      // 51 x 21.
      QRect room = button->rect().adjusted(frame, frame, -frame, -frame);
      if (!button->icon().isNull()) room.setWidth(room.width() - button->iconSize().width() - 4);
      EXPECT_FALSE(button->text().isEmpty());
      fits(button, button->text(), room);
    } else if (auto* list = qobject_cast<TRadioGroup*>(control)) {
      // The caption is measured against the list's full rectangle, while the items further down
      // must lie inside its contents rectangle.
      fits(list, list->title(), list->rect());
      for (int index = 0; index < list->Count(); ++index) {
        QRadioButton* item = list->Button(index);
        // The radio buttons are children of the list, so their geometry is in the list's
        // coordinates and can be compared with its contents rectangle directly.
        EXPECT_TRUE(list->contentsRect().contains(item->geometry())) << item->text().toStdString();
        fits(item, item->text(), item->rect());
      }
    }
  }
}

// Each control says what it does when the pointer rests on it, beyond its own text.
TEST_F(MainFormTest, EveryControlHasATooltipOfItsOwn) {
  // Direct children of the client area and of the toolbar panel. The radio buttons lie one level
  // deeper and are appended by the loop that follows.
  QList<QWidget*> controls = PlacedControls(form->Panel1->parentWidget()) + PlacedControls(form->Panel1);
  for (auto* list : form->findChildren<TRadioGroup*>())
    for (int index = 0; index < list->Count(); ++index) controls << list->Button(index);
  for (QWidget* control : controls) {
    // Panel1 just holds the two toolbar buttons, which are checked themselves.
    if (control == form->Panel1) continue;
    // The button text is added to the object name so that a failure message tells the items of one
    // list apart.
    const std::string name =
        control->objectName().toStdString() + " " +
        (qobject_cast<QAbstractButton*>(control) ? qobject_cast<QAbstractButton*>(control)->text().toStdString()
                                                 : std::string());
    const QString tip = control->toolTip();
    // A missing tooltip is an empty string and fails here too; the comparison further down rejects
    // one that merely repeats the button's text.
    EXPECT_GT(tip.size(), 10) << name;
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      EXPECT_NE(tip, button->text()) << name;
    }
  }
  // The report's figures and the Benchmark field say their unit.
  for (QWidget* figure : {static_cast<QWidget*>(form->BenchEdit), static_cast<QWidget*>(form->ReportRichEdit),
                          static_cast<QWidget*>(form->BenchmarkDoubleButton)})
    EXPECT_TRUE(figure->toolTip().contains("hundredths of a second")) << figure->objectName().toStdString();
}

// While a validation or a benchmark runs the busy pointer shows over the window (the event loop
// is blocked meanwhile); it is gone when the command has ended, and before the error box of one
// that failed opens. Develop and Clear take no time and show none.
TEST_F(MainFormTest, TheBusyPointerShowsWhileACommandRuns) {
  std::vector<int> shapes;  // the override pointer's shape at each change of the report, -1 none
  // overrideCursor() is null when no override pointer is set; -1 stands for that, as no Qt cursor
  // shape has this value.
  const auto record = [&shapes] {
    const QCursor* pointer = QApplication::overrideCursor();
    shapes.push_back(pointer ? pointer->shape() : -1);
  };
  // The event loop does not run during a command, so nothing can look at the pointer from outside.
  // textChanged is emitted directly from within the command, which makes it the moment at which
  // the pointer can be read.
  QObject::connect(form->ReportRichEdit, &QTextEdit::textChanged, form.get(), record);
  form->ValidateSingleButton->click();
  form->BenchSingleRTLButton->click();
  // Exactly two entries: each further change of the report's text, with or without the pointer,
  // would lengthen the list and fail the comparison.
  EXPECT_EQ(shapes, (std::vector<int>{Qt::WaitCursor, Qt::WaitCursor}));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  shapes.clear();
  form->ClearButton->click();
  ASSERT_FALSE(shapes.empty());
  // Clearing may change the text in more than one step, so the number of entries is left open;
  // what counts is that all of them are -1.
  EXPECT_EQ(std::count(shapes.begin(), shapes.end(), -1), std::ssize(shapes));

  // With no room left in the pane the validation's line is refused, which brings the command to
  // its error box.
  FillLeaving(0);
  // Stays empty if the timer never fires, so a box that ran no event loop is told apart from one
  // that opened without the busy pointer (-1).
  std::optional<int> atTheBox;
  // Timers run only in an event loop: the first is the error box's.
  QTimer::singleShot(0, form.get(), [&atTheBox] {
    const QCursor* pointer = QApplication::overrideCursor();
    atTheBox = pointer ? pointer->shape() : -1;
  });
  // ValidateDoubleButton is clicked after the timer has been queued. The timer cannot fire during
  // the blocked run, so it reads the pointer when the box starts handling events.
  EXPECT_EQ(ErrorBoxTextOf([this] { form->ValidateDoubleButton->click(); }), "RichEdit line insertion error.");
  EXPECT_EQ(atTheBox, std::optional<int>(-1));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Compares each member pointer with the widget found under that object name. Two members assigned
// crosswise would compile and show a normal window, but fail here.
TEST_F(MainFormTest, MembersAreTheControlsOfTheirNames) {
  const std::pair<QWidget*, const char*> members[] = {
      {form->XEdit, "XEdit"},
      {form->IEdit, "IEdit"},
      {form->ReportRichEdit, "ReportRichEdit"},
      {form->FunctionDoubleSelectionRadioGroup, "FunctionDoubleSelectionRadioGroup"},
      {form->BenchmarkAllButton, "BenchmarkAllButton"},
      {form->CloseBitBtn, "CloseBitBtn"},
      {form->PrintSpeedButton, "PrintSpeedButton"},
      {form->Panel1, "Panel1"}};
  for (const auto& [member, name] : members) EXPECT_EQ(member, Control(*form, name)) << name;
}

// Resizing in both directions: in a larger window Panel1 alone grows, and in a smaller one the
// client area keeps its size behind scroll bars.
TEST_F(MainFormTest, OnlyPanel1FollowsTheWidthAndASmallWindowScrolls) {
  form->resize(900, 700);
  // The new size reaches the scroll area and its contents through events, so these must be handled
  // before any geometry is read.
  QApplication::processEvents();
  // The width follows the window from 684 to 900 while the height stays 41; the two controls after
  // it must not move.
  EXPECT_EQ(form->Panel1->geometry(), QRect(0, 0, 900, 41));
  EXPECT_EQ(form->ReportRichEdit->geometry(), QRect(384, 64, 281, 329));
  EXPECT_EQ(form->CloseBitBtn->geometry(), QRect(592, 528, 75, 25));

  // 400 x 300 is less than the client area's 684 x 572 in both directions, so both scroll bars
  // must appear.
  form->resize(400, 300);
  QApplication::processEvents();
  auto* scrollArea = form->findChild<QScrollArea*>();
  EXPECT_TRUE(scrollArea->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(scrollArea->verticalScrollBar()->isVisible());
  // Panel1 does not shrink below the client width. The Close button's geometry is relative to its
  // parent, so scrolling or the smaller window leaves it unchanged.
  EXPECT_EQ(form->Panel1->width(), 684);
  EXPECT_EQ(form->CloseBitBtn->geometry(), QRect(592, 528, 75, 25));
}

// What one list must show at start-up. The list is named by a pointer to member that is applied to
// the fixture's form, and the selection is a zero-based index.
struct TListState {
  TRadioGroup* TMainForm::*member;
  const char* caption;
  QStringList items;
  int selected;
};

TEST_F(MainFormTest, ListsShowTheirCaptionsItemsAndStartUpSelections) {
  const TListState lists[] = {
      {&TMainForm::Set8087PrecisionRadioGroup, "Set 8087 CW - Precision", {"Single", "Double", "Extended"}, 2},
      {&TMainForm::SetRoundModeRadioGroup, "Set Round Mode", {"rmNearest", "rmDown", "rmUp", "rmTruncate"}, 0},
      {&TMainForm::FunctionExtendedSelectionRadioGroup,
       "Function Extended Selection",
       {"RoundExtendedTern2", "RoundExtendedTern4", "RoundExtendedIbis"},
       0},
      {&TMainForm::FunctionDoubleSelectionRadioGroup,
       "Function Double Selection",
       {"RoundDoubleTern2", "RoundDoubleIbis"},
       0},
      {&TMainForm::FunctionSingleSelectionRadioGroup,
       "Function Single Selection",
       {"RoundSingleTern2", "RoundSingleIbis"},
       0},
  };
  for (const TListState& list : lists) {
    // The member access in list.member binds tighter than the .* operator, so no further brackets
    // are needed. The form is dereferenced first because unique_ptr offers no ->* operator.
    TRadioGroup* group = (*form).*list.member;
    EXPECT_EQ(group->title(), list.caption);
    // The texts are gathered and compared as one list, so a missing, an additional or a misplaced
    // item fails alike.
    QStringList items;
    for (int index = 0; index < group->Count(); ++index) {
      items << group->ItemText(index);
      EXPECT_TRUE(group->Button(index)->isVisible()) << list.caption;
    }
    EXPECT_EQ(items, list.items);
    // Both sides of the selection are checked: the index the program reads and the radio button
    // the user sees marked.
    EXPECT_EQ(group->ItemIndex(), list.selected) << list.caption;
    EXPECT_TRUE(group->Button(list.selected)->isChecked()) << list.caption;
  }
}

// The state straight after creation, with no handler called by the test. In 0x1372 bits 8 and 9
// are both set (extended precision) and bits 10 and 11 are clear (round to nearest), which agrees
// with the selections the two settings lists start with.
TEST_F(MainFormTest, StartUpStateAfterFormCreate) {
  EXPECT_EQ(form->XEdit->text(), "65541.7142857143");
  EXPECT_EQ(form->IEdit->text(), "");
  EXPECT_EQ(form->ErrorEdit->text(), "");
  EXPECT_EQ(form->BenchEdit->text(), "");
  EXPECT_EQ(form->ReportRichEdit->toPlainText(), "");
  EXPECT_EQ(ReadControlWord(), StartupWordAsRead);
  // DefaultControlWord and the loaded word must be equal: the settings tests further down rely on
  // the two moving together.
  EXPECT_EQ(DefaultControlWord, StartupWordAsRead);
  EXPECT_EQ(RoundExtendedFunction, RoundExtendedTern2);
  EXPECT_EQ(RoundDoubleFunction, RoundDoubleTern2);
  EXPECT_EQ(RoundSingleFunction, RoundSingleTern2);
}

// The x87 control word and the routine slots are shared by all windows, not held by a form. The
// first window therefore moves them away from their start-up values, so that the expectations
// below can hold only if creating the second window sets them again.
TEST_F(MainFormTest, FormCreateAppliesTheShownSettingsAndInstallsTheFirstEntries) {
  form->Set8087PrecisionRadioGroup->SetItemIndex(0);
  form->SetRoundModeRadioGroup->SetItemIndex(3);
  form->FunctionDoubleSelectionRadioGroup->SetItemIndex(1);
  // A window created under other settings loads those its lists show.
  auto second = std::make_unique<TMainForm>();
  EXPECT_EQ(ReadControlWord(), StartupWordAsRead);
  EXPECT_EQ(RoundDoubleFunction, RoundDoubleTern2);
}

TEST_F(MainFormTest, FontIsMsSansSerifOrTheDesktopSansAtEightPoints) {
  // The family is looked up without regard to case. On a desktop that lacks it the general system
  // font is expected instead, so the test passes with either.
  const QString expected = QFontDatabase::families().contains("MS Sans Serif", Qt::CaseInsensitive)
                               ? QString("MS Sans Serif")
                               : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  for (QWidget* control : {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(form->XEdit),
                           static_cast<QWidget*>(form->ReportRichEdit), static_cast<QWidget*>(form->DevelopButton)}) {
    EXPECT_EQ(control->font().family(), expected) << control->objectName().toStdString();
    EXPECT_EQ(control->font().pointSize(), 8) << control->objectName().toStdString();
  }
}

// Click focus is the reason the four fields and the report pane do not appear in TabOrder: they
// take the focus from the mouse and are passed over by Tab.
TEST_F(MainFormTest, FieldsAndReportPaneUseTooltipColoursAndOnlyTakeFocusByClick) {
  const QPalette tip = QToolTip::palette();
  for (QWidget* field :
       {static_cast<QWidget*>(form->XEdit), static_cast<QWidget*>(form->IEdit), static_cast<QWidget*>(form->ErrorEdit),
        static_cast<QWidget*>(form->BenchEdit), static_cast<QWidget*>(form->ReportRichEdit)}) {
    const std::string name = field->objectName().toStdString();
    // The expected colours come from the tooltip palette's Inactive group, named explicitly, while
    // the field's colour is read from the group current for its palette.
    EXPECT_EQ(field->palette().color(QPalette::Base), tip.color(QPalette::Inactive, QPalette::ToolTipBase)) << name;
    EXPECT_EQ(field->palette().color(QPalette::Text), tip.color(QPalette::Inactive, QPalette::ToolTipText)) << name;
    EXPECT_EQ(field->focusPolicy(), Qt::ClickFocus) << name;
  }
  // The result fields can be edited too, not just XEdit.
  for (auto* edit : {form->XEdit, form->IEdit, form->ErrorEdit, form->BenchEdit}) EXPECT_FALSE(edit->isReadOnly());
  EXPECT_FALSE(form->ReportRichEdit->isReadOnly());
  for (QWidget* never :
       {static_cast<QWidget*>(form->Label1), static_cast<QWidget*>(form->Panel1),
        static_cast<QWidget*>(form->SaveReportSpeedButton), static_cast<QWidget*>(form->PrintSpeedButton)})
    EXPECT_EQ(never->focusPolicy(), Qt::NoFocus) << never->objectName().toStdString();
}

// The controls Tab visits, from the one that has the focus when the window opens.
const QStringList TabOrder = {"BenchmarkAllButton",
                              "DevelopButton",
                              "FunctionExtendedSelectionRadioGroup",
                              "Set8087PrecisionRadioGroup",
                              "SetRoundModeRadioGroup",
                              "ValidateExtendedButton",
                              "BenchmarkExtendedButton",
                              "CloseBitBtn",
                              "FunctionDoubleSelectionRadioGroup",
                              "FunctionSingleSelectionRadioGroup",
                              "ValidateAllButton",
                              "BenchmarkDoubleButton",
                              "BenchmarkSingleButton",
                              "ValidateDoubleButton",
                              "ValidateSingleButton",
                              "BenchExtendedRTLButton",
                              "BenchDoubleRTLButton",
                              "BenchSingleRTLButton",
                              "ClearButton"};

// The control that has the focus; a radio button stands for its list.
QString FocusedControl() {
  // The "(none)" result keeps a lost focus visible as an entry in the compared lists.
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr) return "(none)";
  if (qobject_cast<QRadioButton*>(focus)) return focus->parentWidget()->objectName();
  return focus->objectName();
}

// The first name is appended to the 19 of the order, so 19 key presses must end where they began.
// A list counts as one stop: if Tab went from item to item inside it, its name would appear twice
// and shift all that follows.
TEST_F(MainFormTest, TabVisitsTheControlsInOrderStartingAtBenchmarkAll) {
  QApplication::setActiveWindow(form.get());
  // Qt reports a focus widget only while one of the application's windows is active, so going on
  // without activation would make the failures below meaningless.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  const QStringList order = TabOrder + QStringList{"BenchmarkAllButton"};
  QStringList visited = {FocusedControl()};
  for (qsizetype step = 1; step < order.size(); ++step) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << FocusedControl();
  }
  EXPECT_EQ(visited, order);
}

// Tab and Shift+Tab through the whole order and round to BenchmarkAll again, under start-up
// selections and under selections at the first, a middle and the last item: every list is
// entered at its selected item and left by the next key, in either direction.
TEST_F(MainFormTest, TabAndShiftTabGoThroughTheWholeOrderEnteringEachListAtItsSelection) {
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  const QStringList& order = TabOrder;
  // The focused control; a radio button stands for its list, marked when it is not the list's
  // selected item.
  const auto focused = [] {
    QWidget* focus = QApplication::focusWidget();
    if (auto* button = qobject_cast<QRadioButton*>(focus)) {
      auto* group = qobject_cast<TRadioGroup*>(button->parentWidget());
      // The focused button is compared by address with the one at the list's selected index;
      // entering a list at another item changes the name returned and so fails the walk.
      const bool selected = group != nullptr && group->Button(group->ItemIndex()) == button;
      return button->parentWidget()->objectName() + (selected ? "" : " (not at its selected item)");
    }
    return focus ? focus->objectName() : QString("(none)");
  };
  // Presses one key as often as there are stops and joins the names seen, the starting one
  // included. Each walk ends on the control it started from if the order is a closed ring.
  const auto walk = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QStringList visited = {focused()};
    for (qsizetype step = 0; step < order.size(); ++step) {
      QTest::keyClick(QApplication::focusWidget(), key, modifiers);
      visited << focused();
    }
    return visited.join(" > ").toStdString();
  };
  QStringList forward = order;
  forward << order.front();
  // The backward order starts at BenchmarkAll, goes on with ClearButton, the last entry, and runs
  // down to index 0, which is BenchmarkAll again.
  QStringList backward = {order.front()};
  for (qsizetype index = order.size() - 1; index >= 0; --index) backward << order[index];

  const std::array<int, 5> selections[] = {
      {2, 0, 0, 0, 0},  // start-up: precision at its last item, the others at their first
      {1, 2, 1, 1, 0},  // middle items, and a last one
      {0, 3, 2, 0, 1},
  };
  for (const auto& selection : selections) {
    TRadioGroup* lists[] = {form->Set8087PrecisionRadioGroup, form->SetRoundModeRadioGroup,
                            form->FunctionExtendedSelectionRadioGroup, form->FunctionDoubleSelectionRadioGroup,
                            form->FunctionSingleSelectionRadioGroup};
    // The columns of a row follow the order of lists: precision, round mode, then the Extended,
    // Double and Single functions.
    for (std::size_t list = 0; list < selection.size(); ++list) lists[list]->SetItemIndex(selection[list]);
    const std::string what = "selections " + std::to_string(selection[0]) + std::to_string(selection[1]) +
                             std::to_string(selection[2]) + std::to_string(selection[3]) + std::to_string(selection[4]);
    // Puts each row's walk at the same start. The backward walk needs no such step, since a
    // correct forward walk has just returned to BenchmarkAll.
    form->BenchmarkAllButton->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(walk(Qt::Key_Tab, Qt::NoModifier), forward.join(" > ").toStdString()) << what;
    // Qt delivers Shift+Tab as Key_Backtab with the Shift modifier, so both are sent together.
    EXPECT_EQ(walk(Qt::Key_Backtab, Qt::ShiftModifier), backward.join(" > ").toStdString()) << what;
    // Moving through the lists selects nothing.
    for (std::size_t list = 0; list < selection.size(); ++list)
      EXPECT_EQ(lists[list]->ItemIndex(), selection[list]) << what;
  }
}

// The sequences the user met: three Tabs reach the precision list, where Shift+Tab goes back;
// fifteen Shift+Tabs reach the round-mode list, where Tab goes on.
TEST_F(MainFormTest, TheReportedTabTrapsAreGone) {
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  // From BenchmarkAll the three steps lead over Develop and the Extended list to the precision
  // list, whose start-up selection is item 2.
  for (int step = 0; step < 3; ++step) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), form->Set8087PrecisionRadioGroup->Button(2));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), form->FunctionExtendedSelectionRadioGroup->Button(0));

  form->BenchmarkAllButton->setFocus(Qt::OtherFocusReason);
  // Going back from index 0, the first step reaches index 18 (ClearButton) and the fifteenth index
  // 4, the round-mode list.
  for (int step = 0; step < 15; ++step)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_EQ(QApplication::focusWidget(), form->SetRoundModeRadioGroup->Button(0));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form->ValidateExtendedButton);
}

// A selection made by code decides where the list is entered: item 2 going forwards from Develop,
// item 1 going backwards from ValidateExtended.
TEST_F(MainFormTest, TabEntersAListAtItsSelectedItem) {
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->FunctionExtendedSelectionRadioGroup->SetItemIndex(2);
  form->DevelopButton->setFocus();
  QTest::keyClick(form->DevelopButton, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form->FunctionExtendedSelectionRadioGroup->Button(2));
  // Backwards too, and with the focus the selection stays as it was.
  form->SetRoundModeRadioGroup->SetItemIndex(1);
  form->ValidateExtendedButton->setFocus();
  QTest::keyClick(form->ValidateExtendedButton, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), form->SetRoundModeRadioGroup->Button(1));
  EXPECT_EQ(form->SetRoundModeRadioGroup->ItemIndex(), 1);
  // The word still holds the mode that SetItemIndex(1) loaded, so taking the focus did not apply
  // another entry.
  EXPECT_EQ((ReadControlWord() & RoundingControlMask) >> 10, rmDown);
}

TEST_F(MainFormTest, TabLeavesTheReportPane) {
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  // A text edit receives its mouse events on the viewport, so the click goes there; the focus then
  // belongs to the edit itself.
  QTest::mouseClick(form->ReportRichEdit->viewport(), Qt::LeftButton);
  ASSERT_EQ(QApplication::focusWidget(), form->ReportRichEdit);
  QTest::keyClick(form->ReportRichEdit, Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), form->ReportRichEdit);
  // Tab must move the focus on without leaving a tab character in the report.
  EXPECT_EQ(form->ReportRichEdit->toPlainText(), "");
}

TEST_F(MainFormTest, CloseButtonAndItsMnemonicCloseTheWindow) {
  // Closing hides the window and does not destroy the form, which is why it can be shown again
  // below for the mnemonic.
  QTest::mouseClick(form->CloseBitBtn, Qt::LeftButton);
  EXPECT_FALSE(form->isVisible());

  form->show();
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  // The key goes to the window, not to the button, as the mnemonic must work wherever the focus
  // is. It is matched only in an active window, hence the wait before it.
  QTest::keyClick(form.get(), Qt::Key_C, Qt::AltModifier);
  // A mnemonic presses the button visibly: the click follows a moment later.
  EXPECT_TRUE(QTest::qWaitFor([this] { return !form->isVisible(); }, 2000));
}

TEST_F(MainFormTest, ToolbarPicturesHaveADisabledLook) {
  for (QToolButton* button : {form->SaveReportSpeedButton, form->PrintSpeedButton}) {
    const QIcon icon = button->icon();
    ASSERT_FALSE(icon.isNull()) << button->objectName().toStdString();
    const QImage normal = icon.pixmap(16, QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(16, QIcon::Disabled).toImage();
    EXPECT_FALSE(disabled.isNull());
    // The pictures are compared as images because QIcon has no equality operator.
    EXPECT_NE(normal, disabled) << button->objectName().toStdString();
  }
  // The program's own pictures, whatever the desktop's icon theme.
  for (const QIcon& drawn : {SaveReportPicture(), PrintPicture()}) {
    const QImage picture = drawn.pixmap(16).toImage();
    EXPECT_NE(picture, drawn.pixmap(16, QIcon::Disabled).toImage());
    // The middle of the 16 x 16 picture must be painted; a wholly transparent picture would not
    // pass.
    EXPECT_NE(picture.pixelColor(8, 8).alpha(), 0);
  }
  // Ties the buttons to the pictures checked above, so that an icon from elsewhere fails even if
  // it has a disabled look.
  EXPECT_EQ(form->SaveReportSpeedButton->icon().pixmap(16).toImage(), SaveReportPicture().pixmap(16).toImage());
  EXPECT_EQ(form->PrintSpeedButton->icon().pixmap(16).toImage(), PrintPicture().pixmap(16).toImage());
}

// A list entry and the code its control word field must hold. The two differ for precision: the
// x87 reserves code 1, so entry 1, Double, stands for code 2 and entry 2, Extended, for code 3.
struct TSettingCase {
  int index;
  unsigned code;
};

TEST_F(MainFormTest, PrecisionListAppliesItsCodeByCodeAndByMouse) {
  // The first case differs from the start-up entry 2, and neighbouring cases differ from each
  // other, so each SetItemIndex in the first loop is a real change that runs the handler.
  const TSettingCase cases[] = {{0, pcSingle}, {1, pcDouble}, {2, pcExtended}, {0, pcSingle}};
  for (const TSettingCase& c : cases) {
    form->Set8087PrecisionRadioGroup->SetItemIndex(c.index);
    EXPECT_EQ((ReadControlWord() & PrecisionControlMask) >> 8, c.code) << c.index;
    // Applying a precision must leave the rounding field alone, which is still 0 from start-up.
    EXPECT_EQ(ReadControlWord() & RoundingControlMask, 0u);
  }
  // The same cases by mouse. The first loop ends at entry 0, so the first click here selects what
  // is already selected and merely has to leave Single loaded; the later ones change the setting.
  for (const TSettingCase& c : cases) {
    ClickItem(form->Set8087PrecisionRadioGroup, c.index);
    EXPECT_EQ((ReadControlWord() & PrecisionControlMask) >> 8, c.code) << c.index;
  }
  EXPECT_EQ(DefaultControlWord, ReadControlWord());
}

TEST_F(MainFormTest, RoundModeListAppliesItsCode) {
  // Entry 0 is selected at start-up and would run no handler if clicked first, so it comes after
  // entry 3, where it has a mode to replace.
  const TSettingCase cases[] = {{1, rmDown}, {2, rmUp}, {3, rmTruncate}, {0, rmNearest}, {2, rmUp}};
  for (const TSettingCase& c : cases) {
    ClickItem(form->SetRoundModeRadioGroup, c.index);
    // The rounding field is bits 10 and 11; for rmTruncate, for example, the masked word is 0xC00
    // and the shift gives 3.
    EXPECT_EQ((ReadControlWord() & RoundingControlMask) >> 10, c.code) << c.index;
    EXPECT_EQ((ReadControlWord() & PrecisionControlMask) >> 8, pcExtended);
  }
  EXPECT_EQ(DefaultControlWord, ReadControlWord());
}

// Double and rmTruncate are loaded directly and differ from the start-up settings, so a handler
// that applied a default would be noticed. The handlers are called by name because a click would
// select an item first.
TEST_F(MainFormTest, SettingsHandlersWithNothingSelected) {
  ApplyPrecisionControl(pcDouble);
  ApplyRoundingControl(rmTruncate);
  form->Set8087PrecisionRadioGroup->SetItemIndex(-1);
  form->SetRoundModeRadioGroup->SetItemIndex(-1);
  form->Set8087PrecisionRadioGroupClick();  // changes nothing
  EXPECT_EQ((ReadControlWord() & PrecisionControlMask) >> 8, pcDouble);
  form->SetRoundModeRadioGroupClick();  // falls back to rmNearest
  EXPECT_EQ((ReadControlWord() & RoundingControlMask) >> 10, rmNearest);
}

// SetItemIndex and a mouse click must have the same effect: the change of selection runs the
// handler, which installs the routine in the slot.
TEST_F(MainFormTest, SelectionListsInstallTheirEntryByCodeAndByMouse) {
  form->FunctionDoubleSelectionRadioGroup->SetItemIndex(1);
  EXPECT_EQ(RoundDoubleFunction, RoundDoubleIbis);
  form->FunctionDoubleSelectionRadioGroup->SetItemIndex(0);
  EXPECT_EQ(RoundDoubleFunction, RoundDoubleTern2);
  // Counting down from 2 makes each click a change, as entry 0 is the one selected at the start.
  // The list's index is also the index into ExtendedCandidates.
  for (int index : {2, 1, 0}) {
    ClickItem(form->FunctionExtendedSelectionRadioGroup, index);
    EXPECT_EQ(RoundExtendedFunction, ExtendedCandidates[index].routine) << index;
  }
  form->FunctionSingleSelectionRadioGroup->SetItemIndex(7);  // past the last: the last
  EXPECT_EQ(RoundSingleFunction, RoundSingleIbis);
  ClickItem(form->FunctionSingleSelectionRadioGroup, 0);
  EXPECT_EQ(RoundSingleFunction, RoundSingleTern2);
}

// Handlers run on a change of selection, not on each click, so a slot and its list can disagree
// until another entry is chosen.
TEST_F(MainFormTest, ClickingTheSelectedEntryRunsNoHandler) {
  // The slot is changed behind the list's back; re-selecting the shown entry must not mend it.
  RoundDoubleFunction = RoundDoubleIbis;
  ClickItem(form->FunctionDoubleSelectionRadioGroup, 0);
  EXPECT_EQ(RoundDoubleFunction, RoundDoubleIbis);
  form->FunctionDoubleSelectionRadioGroup->SetItemIndex(0);
  EXPECT_EQ(RoundDoubleFunction, RoundDoubleIbis);
}

TEST_F(MainFormTest, ASelectionHandlerWithNothingSelectedReportsAnInvalidSelection) {
  // Ibis is not the first entry, so a handler that fell back to the default routine instead of
  // failing would be seen in the last line.
  form->FunctionDoubleSelectionRadioGroup->SetItemIndex(1);
  form->FunctionDoubleSelectionRadioGroup->SetItemIndex(-1);
  EXPECT_EQ(RoundDoubleFunction, RoundDoubleIbis);  // clearing runs nothing
  // The handler is called directly here, so the test wraps it in HandleEvent, which turns the
  // thrown error into the box.
  const std::vector<TErrorBoxSeen> boxes =
      DismissErrorBoxes([this] { HandleEvent([this] { form->FunctionDoubleSelectionRadioGroupClick(); }); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Invalid function selected.");
  EXPECT_EQ(boxes[0].title, ApplicationTitle());
  // The error must come before the slot is touched: the routine installed earlier stays in use.
  EXPECT_EQ(RoundDoubleFunction, RoundDoubleIbis);
}

// Repainting at once paints the pending changes and handles no other event.
TEST_F(MainFormTest, RepaintNowPaintsPendingChangesWithoutHandlingEvents) {
  // Paints still outstanding from showing the window are done first, so that the counter starts
  // from a settled window.
  QApplication::processEvents();
  // Counts paint events and returns false so that the widgets still receive and carry them out. Qt
  // drops an event filter when the filtering object is destroyed, so it needs no removal before
  // the form goes.
  struct TPaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  // The report's text is painted on its viewport, so the filter has to sit there and not on the
  // edit.
  form->ReportRichEdit->viewport()->installEventFilter(&counter);
  form->BenchEdit->installEventFilter(&counter);
  bool timerRan = false;
  // A zero timer fires as soon as events are handled, which makes it the sign that RepaintNow ran
  // the event loop.
  QTimer::singleShot(0, [&timerRan] { timerRan = true; });
  form->AddReportLine("RoundSingleRTL", "1234");
  form->BenchEdit->setText("1234");
  // Changing the texts merely schedules painting; nothing is drawn until RepaintNow or the event
  // loop does it.
  EXPECT_EQ(counter.paints, 0);
  form->RepaintNow();
  // One paint for the pane and one for the field are the least expected; Qt may split the work
  // into more.
  EXPECT_GE(counter.paints, 2);
  EXPECT_FALSE(timerRan);
  QApplication::processEvents();
  EXPECT_TRUE(timerRan);
}

}  // namespace
