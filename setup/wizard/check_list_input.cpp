#include "setup/wizard/check_list_input.h"

#include <algorithm>
#include <vector>

namespace {

bool IsArrowStop(const CheckListModel& list, int item) { return list.CanToggle(item); }

// Each radio group is one Tab stop: its checked radio, or its first radio
// that can toggle while none is checked, so that a group with no selection
// can still be reached without arrows.
bool IsTabStop(const CheckListModel& list, int item) {
  if (!list.CanToggle(item)) return false;
  if (list.ItemType(item) != TCheckItemType::RadioButton || list.Checked(item)) return true;
  const std::vector<int> group = list.RadioGroup(item);
  if (std::any_of(group.begin(), group.end(), [&](int radio) { return list.Checked(radio); })) return false;
  return *std::find_if(group.begin(), group.end(), [&](int radio) { return list.CanToggle(radio); }) == item;
}

bool IsTabKey(TCheckListKey key) { return key == TCheckListKey::Tab || key == TCheckListKey::ShiftTab; }

bool IsForward(TCheckListKey key) {
  return key == TCheckListKey::Tab || key == TCheckListKey::Down || key == TCheckListKey::Right;
}

bool IsStop(const CheckListModel& list, int item, TCheckListKey key) {
  return IsTabKey(key) ? IsTabStop(list, item) : IsArrowStop(list, item);
}

// The next stop strictly after (before) from; from may be -1 or Count().
int NextStop(const CheckListModel& list, int from, TCheckListKey key) {
  const int step = IsForward(key) ? 1 : -1;
  for (int i = from + step; i >= 0 && i < list.Count(); i += step) {
    if (IsStop(list, i, key)) return i;
  }
  return -1;
}

char16_t FoldCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return char16_t(c - 0x20);
  // Latin-1 letters (not the division sign), basic Greek and Cyrillic.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
      (c >= 0x430 && c <= 0x44F)) {
    return char16_t(c - 0x20);
  }
  if (c >= 0x450 && c <= 0x45F) return char16_t(c - 0x50);
  return c;
}

}  // namespace

int CheckListEntryItem(const CheckListModel& list, TCheckListKey key) {
  return NextStop(list, IsForward(key) ? -1 : list.Count(), key);
}

int CheckListMoveFocus(CheckListModel& list, int focused, TCheckListKey key, bool canLeave) {
  focused = std::clamp(focused, -1, list.Count());
  if (focused < 0 && !IsForward(key)) focused = list.Count();
  int next = NextStop(list, focused, key);
  if (next < 0) {
    if (canLeave) return -1;
    next = CheckListEntryItem(list, key);
    if (next < 0) return -1;
  }
  if (!IsTabKey(key) && list.ItemType(next) == TCheckItemType::RadioButton && !list.Checked(next)) {
    list.ToggleCheckState(next);
  }
  return next;
}

char16_t CheckListAccelerator(std::u16string_view caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] != u'&') return caption[i + 1];
    ++i;
  }
  return 0;
}

std::u16string CheckListCaptionWithoutAccelerators(std::u16string_view caption) {
  std::u16string shown;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&') {
      if (i + 1 == caption.size()) break;
      ++i;
    }
    shown += caption[i];
  }
  return shown;
}

int CheckListAcceleratorItem(const CheckListModel& list, char16_t key, int focused) {
  const int count = list.Count();
  if (count == 0 || key == 0) return -1;
  key = FoldCase(key);
  const int start = focused >= 0 && focused < count ? focused + 1 : 0;
  for (int n = 0; n < count; ++n) {
    const int item = (start + n) % count;
    if (!list.CanToggle(item)) continue;
    const char16_t accelerator = CheckListAccelerator(list.ItemCaption(item));
    if (accelerator != 0 && FoldCase(accelerator) == key) return item;
  }
  return -1;
}

void TCheckListPress::Down(CheckListModel& list, int item, bool wantTabs) {
  pressed_ = -1;
  if (item < 0 || item >= list.Count() || !list.CanToggle(item)) return;
  if (wantTabs) {
    pressed_ = item;
  } else {
    list.ToggleCheckState(item);
  }
}

void TCheckListPress::Up(CheckListModel& list, int item) {
  const int pressed = pressed_;
  pressed_ = -1;
  if (pressed >= 0 && pressed == item && pressed < list.Count()) list.ToggleCheckState(pressed);
}
