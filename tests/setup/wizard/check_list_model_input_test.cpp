#include "setup/wizard/check_list_input.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/setup/wizard/check_list_model_fixture.h"

namespace {

using Key = TCheckListKey;

struct Move {
  const char* what;
  const char* tree;
  int focused;
  Key key;
  bool canLeave;
  int next;
  const char* states;  // after the move
};

const Move kMoves[] = {
    {"Tab stops at a radio group's checked radio", "c0 r0 r0x r0 c0d c0", 0, Key::Tab, true, 2, "..x..."},
    {"Tab skips unchecked radios and disabled items", "c0 r0 r0x r0 c0d c0", 2, Key::Tab, true, 5, "..x..."},
    {"Tab past the last item leaves the control", "c0 r0 r0x r0 c0d c0", 5, Key::Tab, true, -1, "..x..."},
    {"... or wraps to the first item with no control to go to", "c0 r0 r0x r0 c0d c0", 5, Key::Tab, false, 0,
     "..x..."},
    {"Shift+Tab goes back a group at a time", "c0 r0 r0x r0 c0d c0", 5, Key::ShiftTab, true, 2, "..x..."},
    {"Shift+Tab before the first item leaves", "c0 r0 r0x r0 c0d c0", 0, Key::ShiftTab, true, -1, "..x..."},
    {"... or wraps to the last item", "c0 r0 r0x r0 c0d c0", 0, Key::ShiftTab, false, 5, "..x..."},
    {"a group with no checked radio stops at its first radio", "c0 r0 r0 c0", 0, Key::Tab, true, 1, "...."},
    {"... and only there", "c0 r0 r0 c0", 1, Key::Tab, true, 3, "...."},
    {"... its first radio that can toggle", "c0 r0d r0 r0 c0", 0, Key::Tab, true, 2, "....."},
    {"Tab from no focus takes the first stop", "g0 c1 c1", -1, Key::Tab, true, 1, "..."},
    {"Down stops at an unchecked radio and checks it", "c0 r0 r0x r0 c0d c0", 0, Key::Down, true, 1, ".x...."},
    {"Right is Down", "c0 r0 r0x r0 c0d c0", 1, Key::Right, true, 2, "..x..."},
    {"Down skips disabled items", "c0 r0 r0x r0 c0d c0", 3, Key::Down, true, 5, "..x..."},
    {"Up checks the radio it lands on", "c0 r0 r0x r0 c0d c0", 5, Key::Up, true, 3, "...x.."},
    {"Left is Up", "c0 r0x r0", 2, Key::Left, true, 1, ".x."},
    {"arrows skip headings", "c0 g0 c1", 0, Key::Down, true, 2, "..."},
    {"Down past the end leaves", "c0 r0x r0", 2, Key::Down, true, -1, ".x."},
    {"... or wraps, checking a radio it wraps onto", "r0 r0x c0", 2, Key::Down, false, 0, "x.."},
    {"Up from no focus takes the last item", "c0 c0 c0d", -1, Key::Up, true, 1, "..."},
    {"a focus past the end (items deleted) goes back from the end", "c0 c0", 7, Key::Up, true, 1, ".."},
    {"a list of nothing that can toggle has no stop", "g0 c1d", -1, Key::Tab, false, -1, ".."},
};

TEST(CheckListInput, MovesTheFocusAmongItemsWithTabAndArrows) {
  for (const Move& m : kMoves) {
    SCOPED_TRACE(m.what);
    CheckListModel list;
    AddItems(list, m.tree);
    EXPECT_EQ(CheckListMoveFocus(list, m.focused, m.key, m.canLeave), m.next);
    EXPECT_EQ(States(list), m.states);
  }
}

TEST(CheckListInput, CheckingARadioByArrowIsTheUsersToggle) {
  CheckListModel list;
  AddItems(list, "c0 r0 r0x c1x");
  int clicks = 0;
  list.OnClickCheck = [&] { ++clicks; };
  EXPECT_EQ(CheckListMoveFocus(list, 0, Key::Down, true), 1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(States(list), ".x..");  // the other radio's subtree went with it
  EXPECT_EQ(CheckListMoveFocus(list, 1, Key::Up, true), 0);
  EXPECT_EQ(CheckListMoveFocus(list, 0, Key::Tab, true), 1);
  EXPECT_EQ(CheckListMoveFocus(list, 0, Key::Down, true), 1);  // already checked: no toggle
  EXPECT_EQ(clicks, 1);
}

TEST(CheckListInput, EnteringTheControlSelectsTheFirstOrLastSuitableItem) {
  struct Entry {
    Key key;
    int item;
  };
  CheckListModel list;
  AddItems(list, "g0 c1d r1 r1x c1 c0d");
  for (const Entry& e : {Entry{Key::Tab, 3}, Entry{Key::ShiftTab, 4}, Entry{Key::Down, 2}, Entry{Key::Right, 2},
                         Entry{Key::Up, 4}, Entry{Key::Left, 4}}) {
    EXPECT_EQ(CheckListEntryItem(list, e.key), e.item) << int(e.key);
  }
  EXPECT_EQ(States(list), "...x..");  // entering checks nothing
  list.SetControlEnabled(false);
  EXPECT_EQ(CheckListEntryItem(list, Key::Tab), -1);
  EXPECT_EQ(CheckListEntryItem(CheckListModel(), Key::Up), -1);
}

TEST(CheckListInput, FindsAcceleratorsInCaptions) {
  struct Caption {
    const char16_t* caption;
    char16_t accelerator;
    const char16_t* shown;
  };
  const Caption captions[] = {
      {u"&File", u'F', u"File"},  {u"Fi&le", u'l', u"File"},       {u"&&x", 0, u"&x"},
      {u"a&&b&c", u'c', u"a&bc"}, {u"end&", 0, u"end"},             {u"", 0, u""},
      {u"R&&D", 0, u"R&D"},       {u"&\u00FCber", u'\u00FC', u"\u00FCber"},
  };
  for (const Caption& c : captions) {
    EXPECT_EQ(CheckListAccelerator(c.caption), c.accelerator);
    EXPECT_EQ(CheckListCaptionWithoutAccelerators(c.caption), c.shown);
  }
}

TEST(CheckListInput, AnAcceleratorPicksTheNextItemThatCanToggle) {
  CheckListModel list;
  list.AddCheckBox(u"&Desktop icon", u"", 0, false, true, false, true, 0);
  list.AddCheckBox(u"Quick &Launch", u"", 0, false, true, false, true, 0);
  list.AddCheckBox(u"Fish && &Chips", u"", 0, false, true, false, true, 0);
  list.AddCheckBox(u"&Quit", u"", 0, false, false, false, true, 0);
  list.AddGroup(u"&Heading", u"", 0, 0);
  list.AddRadioButton(u"&\u00FCber", u"", 0, false, true, 0);
  list.AddCheckBox(u"&desk two", u"", 0, false, true, false, true, 0);
  list.AddCheckBox(u"R&&D", u"", 0, false, true, false, true, 0);
  struct Press {
    char16_t key;
    int focused;
    int item;
  };
  const Press presses[] = {
      {u'd', -1, 0}, {u'D', 0, 6},        {u'd', 6, 0},         {u'l', 3, 1},  {u'C', -1, 2}, {u'q', -1, -1},
      {u'h', -1, -1}, {u'\u00DC', -1, 5}, {u'\u00FC', 5, 5},    {u'r', -1, -1}, {u'&', -1, -1}, {0, -1, -1},
  };
  for (const Press& p : presses) {
    EXPECT_EQ(CheckListAcceleratorItem(list, p.key, p.focused), p.item) << int(p.key) << " from " << p.focused;
  }
}

TEST(CheckListInput, APressTogglesAtOnceOrOnReleaseOverTheSameItem) {
  CheckListModel list;
  AddItems(list, "c0 c0 c0d");
  int clicks = 0;
  list.OnClickCheck = [&] { ++clicks; };
  TCheckListPress press;

  press.Down(list, 0, false);  // without WantTabs: at once
  EXPECT_EQ(States(list), "x..");
  EXPECT_EQ(press.Pressed(), -1);
  press.Up(list, 0);
  EXPECT_EQ(States(list), "x..");

  press.Down(list, 1, true);  // with WantTabs: shown pressed, toggled on release
  EXPECT_EQ(press.Pressed(), 1);
  EXPECT_EQ(States(list), "x..");
  press.Up(list, 1);
  EXPECT_EQ(States(list), "xx.");
  EXPECT_EQ(clicks, 2);

  press.Down(list, 1, true);
  press.Up(list, 0);  // released elsewhere: cancelled
  press.Down(list, 1, true);
  press.Up(list, -1);
  press.Down(list, 1, true);
  press.Cancel();
  press.Up(list, 1);
  press.Down(list, 2, true);  // disabled: not pressed
  EXPECT_EQ(press.Pressed(), -1);
  press.Up(list, 2);
  press.Down(list, 2, false);
  EXPECT_EQ(States(list), "xx.");
  EXPECT_EQ(clicks, 2);
}

}  // namespace
