// A group heading cuts the tree: its state never changes, checking above it
// does not reach below it, and what happens below it does not reach above it
// (an ancestor's state counts only children with a check mark). Everything
// else follows one rule: an item's state is recomputed from its direct
// children each time one of them changes, from the changed item up to the
// root.
#include "setup/wizard/check_list_model.h"

#include <algorithm>
#include <stdexcept>

#include "setup/foundation/errors.h"

namespace {

constexpr char kRadioWithDisabledChild[] = "Radio item cannot have disabled child items";

}  // namespace

CheckListModel::Item& CheckListModel::at(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("check list item index out of range");
  return items_[size_t(index)];
}

const CheckListModel::Item& CheckListModel::at(int index) const {
  if (index < 0 || index >= Count()) throw std::out_of_range("check list item index out of range");
  return items_[size_t(index)];
}

int CheckListModel::clampLevel(int level) const {
  const int limit = items_.empty() ? 0 : std::min(items_.back().level + 1, kMaxCheckItemLevel);
  return std::clamp(level, 0, limit);
}

int CheckListModel::add(Item item) {
  item.level = uint8_t(clampLevel(item.level));
  items_.push_back(std::move(item));
  lines_.clear();
  return Count() - 1;
}

int CheckListModel::AddCheckBox(std::u16string caption, std::u16string subItem, int level, bool checked, bool enabled,
                                bool hasInternalChildren, bool checkWhenParentChecked, intptr_t object) {
  level = clampLevel(level);
  if (!enabled) {
    // The parent of the item to come is the nearest item above with a smaller level.
    int ancestor = Count() - 1;
    while (ancestor >= 0 && items_[size_t(ancestor)].level >= level) --ancestor;
    for (; ancestor >= 0; ancestor = Parent(ancestor)) {
      if (items_[size_t(ancestor)].type == TCheckItemType::RadioButton) throw ESetupError(kRadioWithDisabledChild);
    }
  }
  const int index = add({TCheckItemType::CheckBox, uint8_t(level), enabled, hasInternalChildren, checkWhenParentChecked,
                         TCheckBoxState::Unchecked, object, std::move(caption), std::move(subItem)});
  SetChecked(index, checked);
  return index;
}

int CheckListModel::AddRadioButton(std::u16string caption, std::u16string subItem, int level, bool checked,
                                   bool enabled, intptr_t object) {
  const int index = add({TCheckItemType::RadioButton, uint8_t(clampLevel(level)), enabled, false, true,
                         TCheckBoxState::Unchecked, object, std::move(caption), std::move(subItem)});
  if (!enabled) {
    checked = false;
  } else if (!checked && !groupHasCheckedRadio(index)) {
    const int parent = Parent(index);
    checked = parent >= 0 ? items_[size_t(parent)].state != TCheckBoxState::Unchecked : requireRadioSelection_;
  }
  SetChecked(index, checked);
  return index;
}

int CheckListModel::AddGroup(std::u16string caption, std::u16string subItem, int level, intptr_t object) {
  return add({TCheckItemType::Group, uint8_t(clampLevel(level)), true, false, false, TCheckBoxState::Unchecked, object,
              std::move(caption), std::move(subItem)});
}

void CheckListModel::Clear() {
  items_.clear();
  lines_.clear();
}

void CheckListModel::Delete(int index) {
  at(index);
  items_.erase(items_.begin() + index);
  lines_.clear();
}

void CheckListModel::SetItemCaption(int index, std::u16string caption) {
  at(index).caption = std::move(caption);
  if (OnItemChange) OnItemChange(index);
}

void CheckListModel::SetItemSubItem(int index, std::u16string subItem) {
  at(index).subItem = std::move(subItem);
  if (OnItemChange) OnItemChange(index);
}

void CheckListModel::SetItemEnabled(int index, bool enabled) {
  Item& item = at(index);
  if (item.enabled == enabled) return;
  item.enabled = enabled;
  if (OnItemChange) OnItemChange(index);
}

int CheckListModel::Parent(int index) const {
  const int level = at(index).level;
  for (int i = index - 1; i >= 0; --i) {
    if (items_[size_t(i)].level < level) return i;
  }
  return -1;
}

// One past the last item of the subtree under index (index -1: the whole list).
int CheckListModel::childrenEnd(int index) const {
  if (index < 0) return Count();
  const int level = items_[size_t(index)].level;
  int end = index + 1;
  while (end < Count() && items_[size_t(end)].level > level) ++end;
  return end;
}

std::vector<int> CheckListModel::childrenOf(int index) const {
  const int childLevel = index < 0 ? 0 : items_[size_t(index)].level + 1;
  std::vector<int> children;
  for (int i = index + 1, end = childrenEnd(index); i < end; ++i) {
    if (items_[size_t(i)].level == childLevel) children.push_back(i);
  }
  return children;
}

void CheckListModel::EnumChildrenOf(int index, const std::function<void(int, bool)>& callback) const {
  if (index >= 0) at(index);
  for (int child : childrenOf(index)) callback(child, childrenEnd(child) > child + 1);
}

std::vector<int> CheckListModel::RadioGroup(int index) const {
  if (at(index).type != TCheckItemType::RadioButton) return {};
  const std::vector<int> siblings = childrenOf(Parent(index));
  const auto self = std::find(siblings.begin(), siblings.end(), index);
  auto first = self;
  while (first != siblings.begin() && items_[size_t(*(first - 1))].type == TCheckItemType::RadioButton) --first;
  auto last = self;
  while (last != siblings.end() && items_[size_t(*last)].type == TCheckItemType::RadioButton) ++last;
  return std::vector<int>(first, last);
}

bool CheckListModel::groupHasCheckedRadio(int index, int except) const {
  for (int radio : RadioGroup(index)) {
    if (radio != except && items_[size_t(radio)].state != TCheckBoxState::Unchecked) return true;
  }
  return false;
}

TCheckBoxState CheckListModel::calcState(int index, bool selfChecked) const {
  bool someUnchecked = false, someChecked = false;
  for (int child : childrenOf(index)) {
    const Item& item = items_[size_t(child)];
    if (item.type == TCheckItemType::Group) continue;
    switch (item.state) {
      case TCheckBoxState::Unchecked:
        // An unchecked radio is not missing anything when another of its group is checked.
        if (item.type != TCheckItemType::RadioButton || !groupHasCheckedRadio(child, child)) someUnchecked = true;
        break;
      case TCheckBoxState::Checked:
        someChecked = true;
        break;
      case TCheckBoxState::Grayed:
        someUnchecked = someChecked = true;
        break;
    }
  }
  const Item& self = items_[size_t(index)];
  if (someUnchecked && !someChecked && self.type == TCheckItemType::CheckBox && !self.hasInternalChildren) {
    selfChecked = false;
  }
  if (!selfChecked && !someChecked) return TCheckBoxState::Unchecked;
  if (self.type == TCheckItemType::CheckBox && someUnchecked) return TCheckBoxState::Grayed;
  return TCheckBoxState::Checked;
}

void CheckListModel::setState(int index, TCheckBoxState state) {
  Item& item = items_[size_t(index)];
  if (item.state == state) return;
  item.state = state;
  if (OnStateChange) OnStateChange(index);
}

bool CheckListModel::updateSubtree(int index, bool check) {
  if (items_[size_t(index)].type == TCheckItemType::Group) return false;
  bool changed = false;
  for (int child : childrenOf(index)) {
    const Item& item = items_[size_t(child)];
    if (!item.enabled || item.type == TCheckItemType::Group) continue;
    if (check) {
      if (item.type == TCheckItemType::RadioButton) {
        // The group's first enabled radio takes the check; the later ones then see it.
        if (!groupHasCheckedRadio(child)) changed |= updateSubtree(child, true);
      } else if (item.checkWhenParentChecked) {
        changed |= updateSubtree(child, true);
      }
    } else {
      changed |= updateSubtree(child, false);
    }
  }
  const TCheckBoxState state = calcState(index, check);
  if (state != items_[size_t(index)].state) {
    setState(index, state);
    changed = true;
  }
  return changed;
}

void CheckListModel::uncheckGroupSiblings(int index) {
  for (int radio : RadioGroup(index)) {
    if (radio != index && items_[size_t(radio)].state != TCheckBoxState::Unchecked) updateSubtree(radio, false);
  }
}

bool CheckListModel::SetChecked(int index, bool checked) {
  const Item& item = at(index);
  if (item.type == TCheckItemType::Group) return false;
  if (item.type == TCheckItemType::RadioButton) {
    if (!checked) return false;
    uncheckGroupSiblings(index);
  }
  const bool changed = updateSubtree(index, checked);

  for (int child = index, ancestor = Parent(index); ancestor >= 0; child = ancestor, ancestor = Parent(ancestor)) {
    if (items_[size_t(ancestor)].type == TCheckItemType::Group) break;
    if (items_[size_t(child)].state != TCheckBoxState::Unchecked) {
      // The ancestor is about to be checked or grayed: each radio group under
      // it needs its selection.
      for (int sibling : childrenOf(ancestor)) {
        const Item& s = items_[size_t(sibling)];
        if (s.type == TCheckItemType::RadioButton && s.enabled && s.state == TCheckBoxState::Unchecked &&
            !groupHasCheckedRadio(sibling)) {
          updateSubtree(sibling, true);
        }
      }
    }
    const TCheckBoxState state = calcState(ancestor, items_[size_t(ancestor)].state != TCheckBoxState::Unchecked);
    if (state != TCheckBoxState::Unchecked && items_[size_t(ancestor)].type == TCheckItemType::RadioButton) {
      uncheckGroupSiblings(ancestor);
    }
    setState(ancestor, state);
  }
  return changed;
}

bool CheckListModel::CanToggle(int index) const {
  const Item& item = at(index);
  return controlEnabled_ && item.enabled && item.type != TCheckItemType::Group;
}

bool CheckListModel::ToggleCheckState(int index) {
  if (!CanToggle(index)) return false;
  const Item& item = items_[size_t(index)];
  if (item.type == TCheckItemType::RadioButton) {
    SetChecked(index, true);
  } else {
    switch (item.state) {
      case TCheckBoxState::Unchecked:
        SetChecked(index, true);
        break;
      case TCheckBoxState::Checked:
        SetChecked(index, false);
        break;
      case TCheckBoxState::Grayed:
        if (!SetChecked(index, true)) SetChecked(index, false);
        break;
    }
  }
  if (OnClickCheck) OnClickCheck();
  return true;
}

TCheckItemLines CheckListModel::Lines(int index) const {
  at(index);
  if (lines_.size() != items_.size()) {
    // From the bottom up: below[k] tells whether an item of level k follows
    // before the current subtree at level k ends, that is whether the line at
    // level k - 1 goes on below.
    lines_.assign(items_.size(), {});
    std::bitset<kMaxCheckItemLevel + 2> below;
    for (int i = Count() - 1; i >= 0; --i) {
      const size_t level = items_[size_t(i)].level;
      TCheckItemLines& lines = lines_[size_t(i)];
      lines.isLastChild = !below[level];
      for (size_t k = 0; k + 1 < level; ++k) lines.levels[k] = below[k + 1];
      if (level > 0) lines.levels[level - 1] = true;
      for (size_t k = level + 1; k < below.size(); ++k) below[k] = false;
      below[level] = true;
    }
  }
  return lines_[size_t(index)];
}
