// The check-list box's items and their check states, without a window: a tree
// of check boxes, radio buttons and group headings by level, where checking
// or unchecking an item carries down to the children that follow it and up to
// every ancestor, and each radio group keeps at most one checked radio. The
// window draws this model and forwards the user's clicks and keys to it.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class TCheckItemType : uint8_t { Group = 0, CheckBox = 1, RadioButton = 2 };
enum class TCheckBoxState : uint8_t { Unchecked = 0, Checked = 1, Grayed = 2 };

inline constexpr int kMaxCheckItemLevel = 255;

// Where the tree lines pass an item: a vertical line at each level of the set
// (the item's parent level among them, with its stub), stopping at the item's
// middle when the item is the last child of its parent.
struct TCheckItemLines {
  bool isLastChild = false;
  std::bitset<kMaxCheckItemLevel + 1> levels;
};

class CheckListModel {
 public:
  // The Add operations return the new item's index. The level is clamped to
  // at most one more than the last item's (0 for the first item). A check box
  // added disabled under a radio button raises ESetupError("Radio item cannot
  // have disabled child items") and leaves the list as it was: unchecking the
  // radio could not reach it.
  int AddCheckBox(std::u16string caption, std::u16string subItem, int level, bool checked, bool enabled,
                  bool hasInternalChildren, bool checkWhenParentChecked, intptr_t object);
  // A disabled radio button is added unchecked; an enabled unchecked one is
  // checked when its group has no checked radio yet and its parent is checked
  // or grayed (with no parent: when RequireRadioSelection is set).
  int AddRadioButton(std::u16string caption, std::u16string subItem, int level, bool checked, bool enabled,
                     intptr_t object);
  // Group headings are enabled, unchecked and have no check mark; nothing
  // ever checks them.
  int AddGroup(std::u16string caption, std::u16string subItem, int level, intptr_t object);

  void Clear();
  void Delete(int index);

  int Count() const { return int(items_.size()); }
  TCheckItemType ItemType(int index) const { return at(index).type; }
  int ItemLevel(int index) const { return at(index).level; }
  TCheckBoxState State(int index) const { return at(index).state; }
  bool Checked(int index) const { return at(index).state != TCheckBoxState::Unchecked; }
  bool HasInternalChildren(int index) const { return at(index).hasInternalChildren; }
  bool CheckWhenParentChecked(int index) const { return at(index).checkWhenParentChecked; }
  const std::u16string& ItemCaption(int index) const { return at(index).caption; }
  const std::u16string& ItemSubItem(int index) const { return at(index).subItem; }
  bool ItemEnabled(int index) const { return at(index).enabled; }
  intptr_t ItemObject(int index) const { return at(index).object; }

  void SetItemCaption(int index, std::u16string caption);
  void SetItemSubItem(int index, std::u16string subItem);
  void SetItemEnabled(int index, bool enabled);
  void SetItemObject(int index, intptr_t object) { at(index).object = object; }

  // The programmatic write of Checked: carries the change down and up the
  // tree and returns whether the item's own subtree changed. Unchecking a
  // radio button directly, or writing a group heading, does nothing.
  // OnClickCheck does not fire.
  bool SetChecked(int index, bool checked);

  // The user's click or key on an item that can toggle: a check box goes
  // unchecked -> checked -> unchecked, a grayed one is checked if that changes
  // anything and unchecked otherwise; a radio button is checked. OnClickCheck
  // fires afterwards, also when nothing changed. Returns false, and fires
  // nothing, for an item that cannot toggle.
  bool ToggleCheckState(int index);
  // The control is enabled, the item is enabled and it is not a heading.
  bool CanToggle(int index) const;
  void SetControlEnabled(bool enabled) { controlEnabled_ = enabled; }
  bool ControlEnabled() const { return controlEnabled_; }

  bool RequireRadioSelection() const { return requireRadioSelection_; }
  void SetRequireRadioSelection(bool require) { requireRadioSelection_ = require; }

  // -1 for an item at level 0.
  int Parent(int index) const;
  // Every direct child of the item in order (index -1: every level-0 item),
  // with whether that child has children of its own.
  void EnumChildrenOf(int index, const std::function<void(int child, bool hasChildren)>& callback) const;
  TCheckItemLines Lines(int index) const;
  // The run of consecutive radio-button siblings that holds the radio at index.
  std::vector<int> RadioGroup(int index) const;

  // For the window: OnStateChange repaints the item and tells accessibility
  // clients; OnItemChange re-measures and repaints it (caption, sub-item,
  // enabled); OnClickCheck is the control's event.
  std::function<void(int index)> OnStateChange;
  std::function<void(int index)> OnItemChange;
  std::function<void()> OnClickCheck;

 private:
  struct Item {
    TCheckItemType type;
    uint8_t level;
    bool enabled;
    bool hasInternalChildren;
    bool checkWhenParentChecked;
    TCheckBoxState state;
    intptr_t object;
    std::u16string caption;
    std::u16string subItem;
  };

  Item& at(int index);
  const Item& at(int index) const;
  int add(Item item);
  int clampLevel(int level) const;
  int childrenEnd(int index) const;
  std::vector<int> childrenOf(int index) const;
  bool groupHasCheckedRadio(int index, int except = -1) const;
  TCheckBoxState calcState(int index, bool selfChecked) const;
  bool updateSubtree(int index, bool check);
  void uncheckGroupSiblings(int index);
  void setState(int index, TCheckBoxState state);

  std::vector<Item> items_;
  bool requireRadioSelection_ = false;
  bool controlEnabled_ = true;
  mutable std::vector<TCheckItemLines> lines_;  // computed on the first query after a change of the list
};
