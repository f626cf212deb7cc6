// A framed group of radio buttons with a selected index and one selection event.
//
// The event runs whenever the selected index changes, whether the user selects an item or code
// calls SetItemIndex, exactly once, inside the change and after ItemIndex() has its new value.
// SetItemIndex to the current index runs nothing; past the last item it selects the last;
// -1 or less clears the selection and runs nothing. Selecting the item that is already
// selected by mouse or keyboard runs nothing.
//
// From SetItemIndex the event's exceptions propagate to the caller (a batch command stops
// there); a selection by the user runs the event through HandleEvent, so its errors end in the
// error box.
#pragma once

#include <QGroupBox>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QRadioButton;

class TRadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent);

  int Count() const;
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);

  QString ItemText(int index) const;
  // The text of the selected item; empty when nothing is selected.
  QString SelectedItemText() const;
  QRadioButton* Button(int index) const;

  // The selection event.
  void SetOnClick(std::function<void()> handler) { onClick_ = std::move(handler); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UserSelected(int index);
  void ShowSelection();
  void PlaceTabStop();
  void ArrangeButtons();

  QButtonGroup* buttons_;
  int itemIndex_ = -1;
  std::function<void()> onClick_;
};
