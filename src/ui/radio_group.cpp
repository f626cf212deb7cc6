#include "ui/radio_group.h"

#include <algorithm>

#include <QButtonGroup>
#include <QFocusEvent>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include "ui/application_errors.h"

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this)) {
  for (int index = 0; index < items.size(); ++index) {
    auto* button = new QRadioButton(items[index], this);
    buttons_->addButton(button, index);
    button->installEventFilter(this);  // Tab enters the list at its selected item
  }
  // idClicked comes from the user only (mouse, Space, arrow keys), never from setChecked.
  connect(buttons_, &QButtonGroup::idClicked, this, &TRadioGroup::UserSelected);
  ArrangeButtons();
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

QRadioButton* TRadioGroup::Button(int index) const {
  return static_cast<QRadioButton*>(buttons_->button(index));
}

void TRadioGroup::UserSelected(int index) {
  if (index == itemIndex_) return;
  itemIndex_ = index;
  if (onClick_) HandleEvent(onClick_);
}

void TRadioGroup::ShowSelection() {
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

// Qt's Tab enters an exclusive group at its first button in the focus chain; the focus moves on
// to the selected item (the first one stays when nothing is selected).
bool TRadioGroup::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn && itemIndex_ >= 0 && watched != Button(itemIndex_)) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) Button(itemIndex_)->setFocus(reason);
  }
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
  const QRect inside =
      style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, this);
  constexpr int Indent = 8;
  const int rowHeight = inside.height() / count;
  const int top = inside.top() + (inside.height() - rowHeight * count) / 2;
  for (int index = 0; index < count; ++index)
    Button(index)->setGeometry(inside.left() + Indent, top + index * rowHeight,
                               inside.width() - 2 * Indent, rowHeight);
}
