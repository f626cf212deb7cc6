#include "ui/radio_group.h"

#include <QButtonGroup>
#include <QEvent>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <algorithm>

#include "ui/application_errors.h"

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this)) {
  for (int index = 0; index < items.size(); ++index) {
    auto* button = new QRadioButton(items[index], this);
    buttons_->addButton(button, index);
    button->installEventFilter(this);  // keeps the one Tab stop where it belongs
  }
  // idClicked comes from the user only (mouse, Space, arrow keys), never from setChecked.
  connect(buttons_, &QButtonGroup::idClicked, this, &TRadioGroup::UserSelected);
  ArrangeButtons();
  PlaceTabStop();
}

int TRadioGroup::Count() const { return static_cast<int>(buttons_->buttons().size()); }

void TRadioGroup::SetItemIndex(int index) {
  const int selected = index < 0 ? -1 : std::min(index, Count() - 1);
  if (selected == itemIndex_) return;
  itemIndex_ = selected;
  ShowSelection();
  if (itemIndex_ >= 0 && onClick_) onClick_();
}

QString TRadioGroup::ItemText(int index) const {
  const QRadioButton* button = Button(index);
  return button ? button->text() : QString();
}

QString TRadioGroup::SelectedItemText() const { return ItemText(itemIndex_); }

QRadioButton* TRadioGroup::Button(int index) const { return static_cast<QRadioButton*>(buttons_->button(index)); }

void TRadioGroup::UserSelected(int index) {
  if (index == itemIndex_) return;
  itemIndex_ = index;
  PlaceTabStop();
  if (onClick_) HandleEvent(onClick_);
}

void TRadioGroup::ShowSelection() {
  PlaceTabStop();
  if (itemIndex_ >= 0) {
    Button(itemIndex_)->setChecked(true);
    return;
  }
  // An exclusive group keeps one button checked; clearing needs it non-exclusive for a moment.
  if (QAbstractButton* checked = buttons_->checkedButton()) {
    buttons_->setExclusive(false);
    checked->setChecked(false);
    buttons_->setExclusive(true);
  }
}

// The list is one stop of the Tab chain: only its selected item (the first when nothing is
// selected) takes the focus by Tab or Shift+Tab, the others by a click or the arrow keys. So Tab
// enters the list at its selected item from either side, and the next Tab or Shift+Tab leaves
// it.
void TRadioGroup::PlaceTabStop() {
  const int stop = std::max(itemIndex_, 0);
  for (int index = 0; index < Count(); ++index)
    Button(index)->setFocusPolicy(index == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

// A radio button that gains the focus makes itself its group's only Tab stop, whether it is
// selected or not (a press dragged off an item focuses it without selecting it); once the focus
// leaves it, the stop goes back to the selected item.
bool TRadioGroup::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) PlaceTabStop();
  return QGroupBox::eventFilter(watched, event);
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  ArrangeButtons();
}

// The items share the frame's inside evenly from top to bottom, one per row.
void TRadioGroup::ArrangeButtons() {
  const int count = Count();
  if (count == 0) return;
  QStyleOptionGroupBox option;
  initStyleOption(&option);
  const QRect inside = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, this);
  constexpr int Indent = 8;
  const int rowHeight = inside.height() / count;
  const int top = inside.top() + (inside.height() - rowHeight * count) / 2;
  for (int index = 0; index < count; ++index)
    Button(index)->setGeometry(inside.left() + Indent, top + index * rowHeight, inside.width() - 2 * Indent, rowHeight);
}
