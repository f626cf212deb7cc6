// Shared pieces of the GUI tests: seeing and dismissing the real error box, a fresh MainForm in
// the start-up x87 state, clicks on list items.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/main_form.h"
#include "x87_fixture.h"

class TRadioGroup;
class TReportRichEdit;

// What one error box showed.
struct TErrorBoxSeen {
  QString title;
  QString text;  // as read: without the zero-width break opportunities of long runs
  QMessageBox::Icon icon;
  bool applicationModal;
  Qt::TextFormat textFormat;
  QStringList buttons;  // their texts without mnemonic markers
  QRect frame;          // the box with its window frame, in screen coordinates
  QRect screenArea;     // the available area of the box's screen
  QRect okButton;       // the OK button, in screen coordinates
  bool textWhole;       // the text's label lies within the box and shows all of the text
};

// Runs `action`; every modal message box that opens meanwhile is recorded and closed with its OK
// button, so the action goes on as it would after the user pressed OK.
std::vector<TErrorBoxSeen> DismissErrorBoxes(const std::function<void()>& action);

// The text of the one error box `action` showed ("" when none or several opened).
QString ErrorBoxTextOf(const std::function<void()>& action);

// Clicks item `index` of a list with the mouse, on its radio indicator.
void ClickItem(TRadioGroup* group, int index);

// Whether the pane's last line that holds text lies wholly within the pane's visible area.
bool NewestLineVisible(const TReportRichEdit& pane);

// Expects what the batch commands leave behind: the last entry of every list selected and its
// routine installed in the slot.
void ExpectLastEntriesSelectedAndInstalled(const TMainForm& form);

// A fresh MainForm, shown, in the start-up x87 state with no fault recorded.
class MainFormTest : public X87Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replaces the window with a fresh one, shown, in the start-up x87 state.
  void NewForm();

  // The report's lines, without the empty one after the last line break.
  QStringList Lines() const;

  // Fills the report pane with report lines until exactly `room` characters are left; the last
  // line ends in a line break.
  void FillLeaving(int room);

  std::unique_ptr<TMainForm> form;
};

// Sets the locale variables for the life of the object (LC_ALL, LOCPATH), as a user's session
// would; the old values come back afterwards.
class TScopedLocale {
 public:
  TScopedLocale(const char* localeName, const char* localePath);
  ~TScopedLocale();

 private:
  std::vector<std::pair<std::string, std::unique_ptr<std::string>>> saved_;
};
