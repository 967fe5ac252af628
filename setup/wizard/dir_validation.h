// The check of a folder the user typed (the wizard's folder edit and the
// folder rows of custom pages): the text is normalised, then refused with the
// message the user reads, or accepted. The rules that keep a name inside its
// folder are shared with the Start menu folder check.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "setup/foundation/messages.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/system_files.h"

// What a check of an edit's text gives: the normalised text, which the page
// writes back into the edit whatever the outcome, and, when the text is
// refused, the message to show in an OK box.
struct TEditCheck {
  std::string text;
  int message = -1;      // Msg:: index; -1 when the text is accepted
  std::string argument;  // %1 of the message, when it has one
  bool accepted() const { return message < 0; }
  std::u16string MessageText(const Messages& messages) const;

  static TEditCheck Accepted(std::string text) { return TEditCheck{std::move(text), -1, {}}; }
  static TEditCheck Refused(std::string text, int message, std::string argument = {}) {
    return TEditCheck{std::move(text), message, std::move(argument)};
  }
};

// The eight characters no folder or group name may hold, as messages 5 and
// 6 list them.
inline constexpr char kBadNameCharsList[] = "/ : * ? \" < > |";

// True when a character of the text from byte `from` on is one of the eight.
bool HasBadNameChar(std::string_view text, size_t from, const TLeadBytes& leadBytes);
// True when the text holds a control character (code 31 or less), a blank
// before a backslash or at the end, or an element between backslashes made
// only of dots, blanks around them aside: such an element would climb out of
// the folder it names.
bool HasInvalidNameText(std::string_view text, const TLeadBytes& leadBytes);

// The drive or share root of the folder comes from `files`; nothing else of
// the system is asked.
TEditCheck ValidateDirEdit(std::string_view editText, bool uncPathAllowed, bool rootDirAllowed,
                           SystemFiles& files, const TLeadBytes& leadBytes);
