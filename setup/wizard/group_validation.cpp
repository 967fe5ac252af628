// The group names a folder under the Start menu folder, so it is checked by
// the folder check's rules for names: an element of dots only is refused as
// there, or "..\..\Startup" would put the shortcuts outside it.
#include "setup/wizard/group_validation.h"

namespace {

constexpr size_t kMaxGroupLength = 120;

// One round: blanks trimmed, separators at the start dropped, slashes made
// backslashes, runs of them one, and every separator at the end dropped.
std::string NormalizeGroupOnce(std::string_view text, const TLeadBytes& leadBytes) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && IsPathSeparator(text.front())) text.remove_prefix(1);
  std::string result;
  bool afterBackslash = false;
  for (size_t i = 0; i < text.size();) {
    const size_t next = NextCharIndex(text, i, leadBytes);
    if (next == i + 1 && IsPathSeparator(text[i])) {
      if (!afterBackslash) result += '\\';
      afterBackslash = true;
    } else {
      result.append(text.substr(i, next - i));
      afterBackslash = false;
    }
    i = next;
  }
  return RemoveBackslash(result, leadBytes);
}

}  // namespace

TEditCheck ValidateGroupEdit(std::string_view editText, bool noIconsChecked, const TLeadBytes& leadBytes) {
  if (noIconsChecked) return TEditCheck::Accepted(std::string(editText));
  std::string text(editText);
  for (std::string normalized = NormalizeGroupOnce(text, leadBytes); normalized != text;
       normalized = NormalizeGroupOnce(text, leadBytes)) {
    text = std::move(normalized);
  }
  int message = -1;
  if (text.size() > kMaxGroupLength) {
    message = Msg::StartMenuFolderNameTooLong;
  } else if (HasInvalidNameText(text, leadBytes)) {
    message = Msg::InvalidStartMenuFolderName;
  } else if (text.empty()) {
    message = Msg::MustEnterStartMenuFolderName;
  }
  if (message >= 0) return TEditCheck::Refused(std::move(text), message);
  if (HasBadNameChar(text, 0, leadBytes)) {
    return TEditCheck::Refused(std::move(text), Msg::BadStartMenuFolderChars, kBadNameCharsList);
  }
  return TEditCheck::Accepted(std::move(text));
}
