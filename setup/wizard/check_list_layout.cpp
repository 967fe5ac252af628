#include "setup/wizard/check_list_layout.h"

#include <algorithm>

namespace {

int SlotWidth(const TCheckListMetrics& metrics) { return 2 * metrics.offset + metrics.cellWidth; }

}  // namespace

int CheckListItemHeight(const TCheckListMetrics& metrics, int textHeight) {
  const int height = std::max(metrics.minItemHeight, textHeight + 4);
  return height + (height & 1);
}

TCheckListItemLayout CheckListItemLayout(const TCheckListMetrics& metrics, int level, bool hasCheckMark,
                                         int itemWidth, int itemHeight, std::optional<int> subItemWidth) {
  TCheckListItemLayout layout;
  const int slots = level + (hasCheckMark ? 1 : 0);
  if (hasCheckMark) {
    // Centred vertically in the last indent slot.
    const int left = level * SlotWidth(metrics) + metrics.offset;
    const int top = (itemHeight - metrics.cellHeight) / 2;
    layout.checkCell = TCheckListRect{left, top, left + metrics.cellWidth, top + metrics.cellHeight};
  }
  layout.textLeft = slots * SlotWidth(metrics) + 1 + (metrics.wantTabs ? 0 : 1);
  if (subItemWidth) {
    const int reserved = 2 * metrics.offset + *subItemWidth;
    layout.textRight = itemWidth - reserved;
    layout.subItem = TCheckListRect{itemWidth - reserved, 0, itemWidth, itemHeight};
  } else {
    layout.textRight = itemWidth - metrics.offset;
  }
  return layout;
}

int CheckListLineX(const TCheckListMetrics& metrics, int level) {
  return level * SlotWidth(metrics) + metrics.cellWidth / 2 + metrics.offset;
}

int CheckListStubEnd(const TCheckListMetrics& metrics, int parentLevel) {
  return CheckListLineX(metrics, parentLevel) + metrics.cellWidth / 2 + metrics.offset;
}
