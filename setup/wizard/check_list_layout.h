// Where the check-list box puts an item's parts, in pixels from the item's
// top left corner: one indent slot (a check mark cell with Offset on each
// side) per level, and one more for the item's own check mark; the text after
// it; the sub-item right-aligned in the space reserved at the right.
#pragma once

#include <optional>

struct TCheckListMetrics {
  int offset = 4;         // the gap on each side of a check mark
  int cellWidth = 13;     // of the system's check-box bitmap: width / 4
  int cellHeight = 13;    // and height / 3
  int minItemHeight = 16;
  bool wantTabs = false;
};

struct TCheckListRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  bool operator==(const TCheckListRect&) const = default;
};

struct TCheckListItemLayout {
  std::optional<TCheckListRect> checkCell;  // none for a group heading
  int textLeft = 0;
  int textRight = 0;
  std::optional<TCheckListRect> subItem;    // the space reserved for it
};

// The larger of MinItemHeight and the text's height + 4, rounded up to even.
int CheckListItemHeight(const TCheckListMetrics& metrics, int textHeight);

// subItemWidth: the sub-item's text width, none without a sub-item.
TCheckListItemLayout CheckListItemLayout(const TCheckListMetrics& metrics, int level, bool hasCheckMark,
                                         int itemWidth, int itemHeight, std::optional<int> subItemWidth);

// The x of the vertical tree line at a level; the line at an item's parent
// level also has a stub to the item, ending at CheckListStubEnd.
int CheckListLineX(const TCheckListMetrics& metrics, int level);
int CheckListStubEnd(const TCheckListMetrics& metrics, int parentLevel);
