#include "setup/wizard/check_list_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "setup/foundation/errors.h"
#include "tests/setup/wizard/check_list_model_fixture.h"

namespace {

// Actions, separated by blanks: S<i> / U<i> write Checked true / false,
// T<i> is the user's toggle.
void Apply(CheckListModel& list, const std::string& actions) {
  std::istringstream words(actions);
  std::string word;
  while (words >> word) {
    const int index = std::stoi(word.substr(1));
    switch (word[0]) {
      case 'S':
        list.SetChecked(index, true);
        break;
      case 'U':
        list.SetChecked(index, false);
        break;
      case 'T':
        list.ToggleCheckState(index);
        break;
      default:
        ADD_FAILURE() << "unknown action " << word;
    }
  }
}

struct Case {
  const char* what;
  const char* tree;
  const char* actions;
  const char* states;
  bool requireRadioSelection = false;
};

const Case kCases[] = {
    // Adding
    {"checked children added under an unchecked parent check it", "c0 c1x c1x", "", "xxx"},
    {"an unchecked child added beside a checked one grays the parent", "c0 c1x c1", "", "-x."},
    {"an unchecked child added under a checked parent unchecks it", "c0x c1", "", ".."},
    {"... unless the parent has internal children", "C0x c1", "", "-."},
    {"a radio added under a checked parent takes the group's check", "c0x r1 r1", "", "xx."},
    {"a radio added under an unchecked parent stays unchecked", "c0 r1 r1", "", "..."},
    {"level-0 radios start unchecked without RequireRadioSelection", "r0 r0", "", ".."},
    {"with RequireRadioSelection the first enabled level-0 radio is checked", "r0d r0 r0", "", ".x.", true},
    {"a disabled radio is added unchecked", "r0dx r0", "", ".x", true},
    {"a radio added checked takes the check from its group", "r0x r0x", "", ".x"},

    // Checking a child carries up
    {"all counted children checked: the parent is checked", "c0 c1 c1", "S1 S2", "xxx"},
    {"some children checked: the parent is grayed", "c0 c1 c1", "S1", "-x."},
    {"a grandchild grays every ancestor", "c0 c1 c2 c2", "S2", "--x."},
    {"headings and radios of a group with a selection are not counted", "c0 c1 g1 r1 r1", "S1", "xx.x."},
    {"a checked child makes the parent's radio group take its first radio", "c0 r1 r1 c1", "S3", "xx.x"},
    {"... its first enabled one", "c0 r1d r1 c1", "S3", "x.xx"},
    {"checking under an unchecked radio checks it and unchecks its group", "r0x r0 c1", "S2", ".xx"},

    // Unchecking a child carries up
    {"unchecking the last checked child unchecks the parent", "c0 c1x c1", "U1", "..."},
    {"... but leaves a parent with internal children grayed", "C0 c1x c1", "U1", "-.."},
    {"unchecking a radio's only child leaves the radio checked", "r0 c1x", "U1", "x."},

    // Checking and unchecking a parent carries down
    {"checking a parent checks its children and grandchildren", "c0 c1 c2 c2", "S0", "xxxx"},
    {"children that do not follow their parent stay, graying it", "c0 c1n c1", "S0", "-.x"},
    {"checking a parent checks the first enabled radio of each group, and only followers and enabled items",
     "c0 c1 c1n c1d r1d r1 r1 c1 r1 r1", "S0", "-x...x.xx."},
    {"a radio already selected keeps the group's check", "c0 r1 r1x", "S0", "x.x"},
    {"checking a radio checks its followers", "r0 c1 c1n r0", "S0", "xx.."},
    {"unchecking a parent unchecks enabled children, radios too", "c0x c1x r1 r1", "U0", "...."},
    {"a disabled checked child keeps its unchecked parent grayed", "c0x c1x r1 r1 c1dx", "U0", "-...x"},

    // Radio groups
    {"checking a radio unchecks the others of its group", "r0x r0 r0", "S2", "..x"},
    {"a check box between radios splits them into two groups", "r0x r0 c0 r0 r0x", "S1", ".x..x"},
    {"an unchecked radio loses its subtree", "r0x c1x r0", "S2", "..x"},
    {"a radio cannot be unchecked directly", "r0x", "U0", "x"},
    {"toggling a checked radio leaves it checked", "r0x r0", "T0", "x."},

    // The user's toggle
    {"toggle checks an unchecked check box", "c0 c1", "T0", "xx"},
    {"toggle unchecks a checked check box", "c0x c1x", "T0", ".."},
    {"toggling a grayed box checks it", "c0 c1x c1", "T0", "xxx"},
    {"toggling a grayed box that checking cannot change unchecks it", "c0 c1x c1d", "T0", "..."},
    {"toggling a grayed box that neither way changes leaves it grayed", "c0 c1dx c1d", "T0", "-x."},
    {"a disabled item does not toggle", "c0d", "T0", "."},

    // Group headings
    {"writing Checked on a heading does nothing", "g0 c1 c1", "S0", "..."},
    {"a heading stays unchecked when its items are checked", "g0 c1 c1", "S1 S2", ".xx"},
    {"checking above a heading does not reach below it", "c0 g1 c2", "S0", "x.."},
    {"checking below a heading does not reach above it", "c0 g1 c2", "S2", "..x"},
    {"a heading does not toggle", "g0 c1", "T0", ".."},
};

TEST(CheckListModel, PropagatesChecksDownAndUpTheTree) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    CheckListModel list;
    list.SetRequireRadioSelection(c.requireRadioSelection);
    AddItems(list, c.tree);
    Apply(list, c.actions);
    EXPECT_EQ(States(list), c.states) << c.tree << " / " << c.actions;
  }
}

TEST(CheckListModel, ClampsLevelsToOneBelowTheLastItem) {
  CheckListModel list;
  EXPECT_EQ(list.ItemLevel(list.AddCheckBox(u"a", u"", 3, false, true, false, true, 0)), 0);
  EXPECT_EQ(list.ItemLevel(list.AddCheckBox(u"b", u"", 5, false, true, false, true, 0)), 1);
  EXPECT_EQ(list.ItemLevel(list.AddRadioButton(u"c", u"", 9, false, true, 0)), 2);
  EXPECT_EQ(list.ItemLevel(list.AddGroup(u"d", u"", -1, 0)), 0);
  EXPECT_EQ(list.ItemLevel(list.AddGroup(u"e", u"", 1000, 0)), 1);
  for (int level = 2; level <= 300; ++level) list.AddCheckBox(u"f", u"", level, false, true, false, true, 0);
  EXPECT_EQ(list.ItemLevel(list.Count() - 1), kMaxCheckItemLevel);
}

TEST(CheckListModel, RefusesADisabledCheckBoxUnderARadioAndKeepsTheList) {
  for (const char* tree : {"r0x c1d", "r0x c1 c2d", "c0 r1x c2 c3d"}) {
    SCOPED_TRACE(tree);
    CheckListModel list;
    try {
      AddItems(list, tree);
      ADD_FAILURE() << "added";
    } catch (const ESetupError& e) {
      EXPECT_STREQ(e.what(), "Radio item cannot have disabled child items");
    }
    const std::string before(tree);
    EXPECT_EQ(list.Count(), int(std::count(before.begin(), before.end(), ' ')));
  }
  // Enabled check boxes and disabled radios under a radio are fine, as is a
  // disabled check box beside one.
  CheckListModel list;
  AddItems(list, "r0x c1 r1d c2 r0 c0d");
  EXPECT_EQ(list.Count(), 6);
}

TEST(CheckListModel, ItemsKeepWhatTheyWereAddedWith) {
  CheckListModel list;
  list.AddCheckBox(u"Program", u"12 MB", 0, false, true, true, false, 7);
  list.AddRadioButton(u"Full", u"", 1, false, false, -3);
  list.AddGroup(u"Extras:", u"x", 0, 99);
  EXPECT_EQ(list.ItemType(0), TCheckItemType::CheckBox);
  EXPECT_EQ(list.ItemType(1), TCheckItemType::RadioButton);
  EXPECT_EQ(list.ItemType(2), TCheckItemType::Group);
  EXPECT_EQ(list.ItemCaption(0), u"Program");
  EXPECT_EQ(list.ItemSubItem(0), u"12 MB");
  EXPECT_TRUE(list.HasInternalChildren(0));
  EXPECT_FALSE(list.CheckWhenParentChecked(0));
  EXPECT_TRUE(list.CheckWhenParentChecked(1));
  EXPECT_FALSE(list.ItemEnabled(1));
  EXPECT_TRUE(list.ItemEnabled(2));
  EXPECT_EQ(list.ItemObject(0), 7);
  EXPECT_EQ(list.ItemObject(1), -3);
  EXPECT_EQ(list.ItemObject(2), 99);
  EXPECT_FALSE(list.Checked(2));
  EXPECT_FALSE(list.CanToggle(1));
  EXPECT_FALSE(list.CanToggle(2));
  EXPECT_TRUE(list.CanToggle(0));
  list.SetControlEnabled(false);
  EXPECT_FALSE(list.CanToggle(0));
  EXPECT_FALSE(list.ToggleCheckState(0));
  EXPECT_FALSE(list.Checked(0));
}

TEST(CheckListModel, OnClickCheckFiresAfterEveryUserToggleOnly) {
  CheckListModel list;
  AddItems(list, "g0 c0 c1d c1x r0 r0 c0d");
  int clicks = 0;
  std::string statesAtClick;
  list.OnClickCheck = [&] {
    ++clicks;
    statesAtClick = States(list);
  };
  list.SetChecked(1, true);
  list.SetChecked(4, true);
  list.SetChecked(0, true);
  EXPECT_EQ(clicks, 0);

  EXPECT_TRUE(list.ToggleCheckState(5));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(statesAtClick, ".-.x.x.");  // fired after the change
  EXPECT_TRUE(list.ToggleCheckState(5));  // already checked: nothing changes, the click still counts
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(list.ToggleCheckState(1));
  EXPECT_EQ(clicks, 3);
  for (int cannot : {0, 2, 6}) EXPECT_FALSE(list.ToggleCheckState(cannot));
  EXPECT_EQ(clicks, 3);
}

TEST(CheckListModel, ReportsEachStateChangeOnce) {
  CheckListModel list;
  AddItems(list, "c0 c1 c1n r1 r1 c0");
  std::vector<int> changed;
  list.OnStateChange = [&](int index) { changed.push_back(index); };
  list.SetChecked(0, true);
  std::sort(changed.begin(), changed.end());
  EXPECT_EQ(changed, (std::vector<int>{0, 1, 3}));
  changed.clear();
  list.SetChecked(0, true);
  EXPECT_TRUE(changed.empty());

  int itemChanges = 0;
  list.OnItemChange = [&](int) { ++itemChanges; };
  list.SetItemSubItem(1, u"3 KB");
  list.SetItemCaption(1, u"Help");
  list.SetItemEnabled(1, false);
  list.SetItemEnabled(1, false);
  EXPECT_EQ(itemChanges, 3);
  EXPECT_EQ(list.ItemSubItem(1), u"3 KB");
  EXPECT_EQ(list.ItemCaption(1), u"Help");
}

TEST(CheckListModel, SetCheckedTellsWhetherTheItemsSubtreeChanged) {
  CheckListModel list;
  AddItems(list, "c0 c1x c1d g0 r0x");
  EXPECT_TRUE(list.SetChecked(2, true));   // disabled items can still be set by code
  EXPECT_FALSE(list.SetChecked(2, true));
  EXPECT_FALSE(list.SetChecked(0, true));  // both children already checked
  EXPECT_FALSE(list.SetChecked(3, true));
  EXPECT_FALSE(list.SetChecked(4, false));
  EXPECT_TRUE(list.SetChecked(0, false));
  EXPECT_EQ(States(list), "-.x.x");
}

TEST(CheckListModel, EnumeratesDirectChildren) {
  CheckListModel list;
  AddItems(list, "c0 c1 c2 c1 g0 c1 c0");
  auto children = [&](int index) {
    std::vector<std::pair<int, bool>> found;
    list.EnumChildrenOf(index, [&](int child, bool hasChildren) { found.emplace_back(child, hasChildren); });
    return found;
  };
  using Found = std::vector<std::pair<int, bool>>;
  EXPECT_EQ(children(-1), (Found{{0, true}, {4, true}, {6, false}}));
  EXPECT_EQ(children(0), (Found{{1, true}, {3, false}}));
  EXPECT_EQ(children(1), (Found{{2, false}}));
  EXPECT_EQ(children(6), Found{});
  EXPECT_EQ(list.Parent(0), -1);
  EXPECT_EQ(list.Parent(3), 0);
  EXPECT_EQ(list.Parent(5), 4);
}

TEST(CheckListModel, TreeLinesPassWhereSiblingsFollow) {
  struct Expected {
    bool isLastChild;
    std::vector<int> levels;
  };
  CheckListModel list;
  AddItems(list, "c0 c1 c2 c1 c2 c0 c1 c2");
  const Expected expected[] = {
      {false, {}}, {false, {0}}, {true, {0, 1}}, {true, {0}}, {true, {1}}, {true, {}}, {true, {0}}, {true, {1}},
  };
  for (int i = 0; i < list.Count(); ++i) {
    SCOPED_TRACE(i);
    const TCheckItemLines lines = list.Lines(i);
    EXPECT_EQ(lines.isLastChild, expected[i].isLastChild);
    std::vector<int> levels;
    for (int k = 0; k <= kMaxCheckItemLevel; ++k) {
      if (lines.levels[size_t(k)]) levels.push_back(k);
    }
    EXPECT_EQ(levels, expected[i].levels);
  }
  // Lines follow the list as it grows and shrinks.
  list.AddCheckBox(u"more", u"", 1, false, true, false, true, 0);
  EXPECT_FALSE(list.Lines(6).isLastChild);
  EXPECT_TRUE(list.Lines(7).levels[0]);
  list.Delete(8);
  EXPECT_TRUE(list.Lines(6).isLastChild);
  EXPECT_FALSE(list.Lines(7).levels[0]);
}

TEST(CheckListModel, ClearAndDeleteRemoveItems) {
  CheckListModel list;
  AddItems(list, "c0 c1x r0");
  list.Delete(1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.ItemCaption(1), u"r0");
  EXPECT_THROW(list.Delete(2), std::out_of_range);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.ItemLevel(list.AddCheckBox(u"a", u"", 4, false, true, false, true, 0)), 0);
}

}  // namespace
