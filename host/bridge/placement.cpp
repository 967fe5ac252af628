// Reading the movie's stored placement back into a window placement.
#include "host/bridge/placement.h"

#include <cctype>
#include <climits>

int ReadSignedDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}

WindowPlacement RestoredPlacement(const StoredPlacement& stored, int sizingFrameWidth,
                                  int captionHeight) {
  WindowPlacement placement;
  // Show state 0 hides the window, with no taskbar button to bring it back;
  // that and values that are no show state at all restore it normally.
  placement.showState = stored.state >= 1 && stored.state <= 11 ? stored.state : kShowNormal;
  placement.normal = {stored.left, stored.top, stored.right, stored.bottom};
  if (placement.normal.right == 0)
    placement.normal.right = stored.left + 800 + 2 * sizingFrameWidth;
  if (placement.normal.bottom == 0)
    placement.normal.bottom = stored.top + 580 + captionHeight + 2 * sizingFrameWidth;
  return placement;
}
