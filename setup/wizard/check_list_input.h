// What the check-list box does with keys and clicks, without a window. With
// WantTabs the control moves a focus of its own among the items: Tab visits
// each radio group once, arrows visit every radio, and "&" in a caption is an
// accelerator. Without WantTabs the list box moves its selection itself and
// only toggling is left to these rules.
#pragma once

#include <string>
#include <string_view>

#include "setup/wizard/check_list_model.h"

enum class TCheckListKey { Tab, ShiftTab, Up, Down, Left, Right };

// The item that entering the control with the key focuses (Tab, Down, Right:
// the first suitable one; Shift+Tab, Up, Left: the last), -1 when none is.
int CheckListEntryItem(const CheckListModel& list, TCheckListKey key);

// Moves the focus on from the focused item (-1: none). A Tab stop is an item
// that can toggle, of a radio group only its checked radio (or, while none is
// checked, its first radio that can toggle); arrows stop at every item that
// can toggle, and moving onto a radio button with an arrow checks it as the
// user's toggle. Returns the item focused next, or -1 when the focus leaves
// the control (Tab: to the next control of the form, arrows: of the parent);
// with canLeave false (no control to leave to) the focus wraps to the first
// or last suitable item instead.
int CheckListMoveFocus(CheckListModel& list, int focused, TCheckListKey key, bool canLeave);

// The accelerator of a caption: the character after its first single "&"
// ("&&" is a literal "&"), 0 when there is none.
char16_t CheckListAccelerator(std::u16string_view caption);
// The caption as shown without accelerators: single "&" markers removed and
// "&&" shown as "&".
std::u16string CheckListCaptionWithoutAccelerators(std::u16string_view caption);
// The item whose accelerator is the key, letters compared without case: the
// first after the focused item, wrapping round, among the items that can
// toggle; -1 when none. The window then focuses the control, selects the item
// and toggles it.
int CheckListAcceleratorItem(const CheckListModel& list, char16_t key, int focused);

// A press of the mouse button or of Space on an item. Without WantTabs the
// item toggles at once; with WantTabs it shows pressed and toggles when the
// press ends over the same item; ending it elsewhere cancels it.
class TCheckListPress {
 public:
  void Down(CheckListModel& list, int item, bool wantTabs);
  // item: the one the press ends over, -1 outside every item.
  void Up(CheckListModel& list, int item);
  void Cancel() { pressed_ = -1; }
  int Pressed() const { return pressed_; }  // drawn pressed; -1 for none

 private:
  int pressed_ = -1;
};
