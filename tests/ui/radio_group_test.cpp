// The radio group's selection event: when it runs, how often, and what it sees.
#include "ui/radio_group.h"

#include <QRadioButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "core/errors.h"
#include "ui_test_support.h"

namespace {

class RadioGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(200, 150);
    group = new TRadioGroup("Items", {"A", "B", "C"}, &window);
    group->setGeometry(0, 0, 185, 105);
    group->SetOnClick([this] { seen.push_back(group->ItemIndex()); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  // Puts the group at `index` without recording the event that takes it there.
  void Start(int index) {
    group->SetItemIndex(index);
    seen.clear();
  }

  // The index each button shows as checked, -1 when none is.
  int CheckedButton() const {
    for (int index = 0; index < group->Count(); ++index)
      if (group->Button(index)->isChecked()) return index;
    return -1;
  }

  QWidget window;
  TRadioGroup* group = nullptr;
  std::vector<int> seen;  // ItemIndex() as each run of the event saw it
};

struct TSetCase {
  int start;
  int set;
  int selected;
  std::vector<int> events;
};

TEST_F(RadioGroupTest, SettingTheIndexInCodeRunsTheEventOnlyWhenItChanges) {
  const TSetCase cases[] = {
      {0, 0, 0, {}},                                       // the current index: nothing
      {0, 1, 1, {1}},                                      // another item: once, seeing the new index
      {0, 2, 2, {2}},  {0, 3, 2, {2}},                     // past the last: the last
      {0, 99, 2, {2}}, {2, 5, 2, {}},                      // past the last while the last is selected: no change
      {1, -1, -1, {}},                                     // -1 clears and runs nothing
      {1, -7, -1, {}}, {-1, -1, -1, {}}, {-1, 0, 0, {0}},  // from nothing selected to an item
  };
  for (const TSetCase& c : cases) {
    Start(c.start);
    group->SetItemIndex(c.set);
    SCOPED_TRACE(testing::Message() << "from " << c.start << " set " << c.set);
    EXPECT_EQ(group->ItemIndex(), c.selected);
    EXPECT_EQ(CheckedButton(), c.selected);
    EXPECT_EQ(seen, c.events);
  }
}

TEST_F(RadioGroupTest, TheEventRunsInsideTheChangeAndItsErrorReachesTheCaller) {
  Start(0);
  group->SetOnClick([this] { throw TWorkbenchError("stop at " + std::to_string(group->ItemIndex())); });
  try {
    group->SetItemIndex(2);
    FAIL() << "the event's error did not reach SetItemIndex's caller";
  } catch (const TWorkbenchError& error) {
    EXPECT_STREQ(error.what(), "stop at 2");
  }
  EXPECT_EQ(group->ItemIndex(), 2);  // the change itself stands
}

TEST_F(RadioGroupTest, ClickingAnotherItemRunsTheEventOnceClickingTheSelectedOneNothing) {
  Start(0);
  ClickItem(group, 1);
  EXPECT_EQ(seen, std::vector<int>{1});
  ClickItem(group, 1);
  EXPECT_EQ(seen, std::vector<int>{1});
  ClickItem(group, 0);
  EXPECT_EQ(seen, (std::vector<int>{1, 0}));
  EXPECT_EQ(group->ItemIndex(), 0);
}

TEST_F(RadioGroupTest, ClickingAnItemAfterTheSelectionWasClearedRunsTheEvent) {
  Start(1);
  Start(-1);
  ClickItem(group, 1);
  EXPECT_EQ(seen, std::vector<int>{1});
  EXPECT_EQ(CheckedButton(), 1);
}

TEST_F(RadioGroupTest, TheArrowKeysSelectThroughTheSameEvent) {
  Start(0);
  group->Button(0)->setFocus();
  QTest::keyClick(group->Button(0), Qt::Key_Down);
  EXPECT_EQ(group->ItemIndex(), 1);
  EXPECT_EQ(seen, std::vector<int>{1});
}

TEST_F(RadioGroupTest, AnErrorOfAUserSelectionIsShownInTheErrorBox) {
  Start(0);
  group->SetOnClick([] { throw TWorkbenchError("Invalid function selected"); });
  const std::vector<TErrorBoxSeen> boxes = DismissErrorBoxes([this] { ClickItem(group, 2); });
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Invalid function selected.");
  EXPECT_EQ(group->ItemIndex(), 2);
}

TEST_F(RadioGroupTest, ItemTextsAndTheSelectedText) {
  Start(1);
  EXPECT_EQ(group->Count(), 3);
  EXPECT_EQ(group->ItemText(2), "C");
  EXPECT_EQ(group->SelectedItemText(), "B");
  Start(-1);
  EXPECT_EQ(group->SelectedItemText(), "");
}

}  // namespace
