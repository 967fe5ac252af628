#include "setup/wizard/check_list_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(CheckListLayout, ItemHeightIsEvenAndAtLeastTheMinimum) {
  const TCheckListMetrics metrics;  // MinItemHeight 16
  struct Case {
    int textHeight, height;
  };
  for (const Case& c : {Case{0, 16}, Case{12, 16}, Case{13, 18}, Case{14, 18}, Case{15, 20}, Case{40, 44}}) {
    EXPECT_EQ(CheckListItemHeight(metrics, c.textHeight), c.height) << c.textHeight;
  }
  TCheckListMetrics tall;
  tall.minItemHeight = 33;  // an odd minimum is rounded up as well
  EXPECT_EQ(CheckListItemHeight(tall, 10), 34);
}

TEST(CheckListLayout, IndentsTextByLevelAndCheckMark) {
  TCheckListMetrics metrics;  // slot: 4 + 13 + 4 = 21
  struct Case {
    int level;
    bool hasCheckMark, wantTabs;
    int textLeft;
  };
  const Case cases[] = {
      {0, true, false, 21 + 2}, {0, true, true, 21 + 1}, {2, true, false, 63 + 2},
      {0, false, false, 0 + 2}, {1, false, true, 21 + 1},
  };
  for (const Case& c : cases) {
    metrics.wantTabs = c.wantTabs;
    const TCheckListItemLayout layout = CheckListItemLayout(metrics, c.level, c.hasCheckMark, 200, 16, std::nullopt);
    EXPECT_EQ(layout.textLeft, c.textLeft) << c.level << c.hasCheckMark << c.wantTabs;
    EXPECT_EQ(layout.textRight, 196);
    EXPECT_EQ(layout.checkCell.has_value(), c.hasCheckMark);
    EXPECT_FALSE(layout.subItem);
  }
}

TEST(CheckListLayout, TheCheckCellSitsInTheLastSlotAndTheSubItemAtTheRight) {
  TCheckListMetrics metrics;
  metrics.offset = 2;
  metrics.cellWidth = 16;
  metrics.cellHeight = 16;  // slot: 20
  const TCheckListItemLayout layout = CheckListItemLayout(metrics, 1, true, 300, 22, 50);
  EXPECT_EQ(layout.checkCell, (TCheckListRect{22, 3, 38, 19}));
  EXPECT_TRUE(layout.checkCell->Contains(22, 3));
  EXPECT_FALSE(layout.checkCell->Contains(38, 10));
  EXPECT_EQ(layout.textLeft, 42);
  EXPECT_EQ(layout.textRight, 300 - 54);
  EXPECT_EQ(layout.subItem, (TCheckListRect{246, 0, 300, 22}));
}

TEST(CheckListLayout, TreeLinesRunThroughTheMiddleOfTheCheckCellsAndStubsReachTheChildsSlot) {
  TCheckListMetrics metrics;
  metrics.cellWidth = 14;  // slot: 22
  for (int level = 0; level < 4; ++level) {
    SCOPED_TRACE(level);
    const TCheckListItemLayout item = CheckListItemLayout(metrics, level, true, 300, 16, std::nullopt);
    EXPECT_EQ(CheckListLineX(metrics, level), (item.checkCell->left + item.checkCell->right) / 2);
    EXPECT_EQ(CheckListStubEnd(metrics, level), (level + 1) * 22);
  }
}

}  // namespace
