// Check-list trees written in one line, for tables of cases. Each item is a
// word: its kind, its level, then flags.
//   c  check box            C  check box with internal children
//   r  radio button         g  group heading
//   flags: x checked when added, d disabled, n does not follow its parent
// "c0 c1 r1x r1" is a check box with a check box and a radio group of two
// under it, the first radio added checked. States read back as one character
// per item: '.' unchecked, 'x' checked, '-' grayed.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "setup/wizard/check_list_model.h"

inline void AddItems(CheckListModel& list, const std::string& tree) {
  std::istringstream words(tree);
  std::string word;
  while (words >> word) {
    const char kind = word[0];
    const int level = word[1] - '0';
    const std::string flags = word.substr(2);
    const bool checked = flags.find('x') != std::string::npos;
    const bool enabled = flags.find('d') == std::string::npos;
    const bool follows = flags.find('n') == std::string::npos;
    const std::u16string caption(word.begin(), word.end());
    switch (kind) {
      case 'c':
      case 'C':
        list.AddCheckBox(caption, u"", level, checked, enabled, kind == 'C', follows, 0);
        break;
      case 'r':
        list.AddRadioButton(caption, u"", level, checked, enabled, 0);
        break;
      case 'g':
        list.AddGroup(caption, u"", level, 0);
        break;
      default:
        ADD_FAILURE() << "unknown item kind in " << word;
    }
  }
}

inline std::string States(const CheckListModel& list) {
  std::string states;
  for (int i = 0; i < list.Count(); ++i) states += ".x-"[int(list.State(i))];
  return states;
}
