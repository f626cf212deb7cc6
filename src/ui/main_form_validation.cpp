// The validation commands: a width's two sweeps on its installed candidate, one report line per
// candidate, and for the single-width commands the Error field's colour.
#include <QColor>
#include <QLineEdit>
#include <QPalette>

#include "harness/sweeps/validation.h"
#include "ui/main_form.h"
#include "ui/radio_group.h"

namespace {

const QColor PassedColour(0, 128, 0);
const QColor FailedColour(255, 0, 0);

// The geometric sweep first; the integer sweep only when that one passed.
bool Verdict(TSweepWidth width) { return ValidateWidth(width).Passed(); }

// The field's background only; its text stays.
void ColourErrorEdit(QLineEdit* errorEdit, bool passed) {
  QPalette palette = errorEdit->palette();
  palette.setColor(QPalette::Base, passed ? PassedColour : FailedColour);
  errorEdit->setPalette(palette);
}

void AddVerdictLine(TMainForm& form, const TRadioGroup* list, bool passed) {
  form.AddReportLine(list->SelectedItemText().toStdString(), VerdictText(passed));
}

// Selects every entry of `list` in turn, which installs its candidate through the list's
// selection event, and reports its verdict; the window is painted after every line because the
// command holds the event loop until all lists are done. A line that does not fit ends the
// command with that entry still selected.
void ValidateEveryEntry(TMainForm& form, TRadioGroup* list, TSweepWidth width) {
  for (int index = 0; index < list->Count(); ++index) {
    list->SetItemIndex(index);
    const bool passed = Verdict(width);
    AddVerdictLine(form, list, passed);
    form.RepaintNow();
  }
}

}  // namespace

// Extended colours the field before it writes the line, Double and Single after it, so a full
// report pane leaves only Extended's colour changed.
void TMainForm::ValidateExtendedButtonClick() {
  const bool passed = Verdict(TSweepWidth::Extended);
  ColourErrorEdit(ErrorEdit, passed);
  AddVerdictLine(*this, FunctionExtendedSelectionRadioGroup, passed);
}

void TMainForm::ValidateDoubleButtonClick() {
  const bool passed = Verdict(TSweepWidth::Double);
  AddVerdictLine(*this, FunctionDoubleSelectionRadioGroup, passed);
  ColourErrorEdit(ErrorEdit, passed);
}

void TMainForm::ValidateSingleButtonClick() {
  const bool passed = Verdict(TSweepWidth::Single);
  AddVerdictLine(*this, FunctionSingleSelectionRadioGroup, passed);
  ColourErrorEdit(ErrorEdit, passed);
}

// Leaves the Error field as it is and the last entry of every list selected and installed.
void TMainForm::ValidateAllButtonClick() {
  ValidateEveryEntry(*this, FunctionExtendedSelectionRadioGroup, TSweepWidth::Extended);
  ValidateEveryEntry(*this, FunctionDoubleSelectionRadioGroup, TSweepWidth::Double);
  ValidateEveryEntry(*this, FunctionSingleSelectionRadioGroup, TSweepWidth::Single);
}
