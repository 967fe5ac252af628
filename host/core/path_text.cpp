// Comparisons and searches a character at a time: a lead byte and the byte
// after it are one character, the second byte never read as ASCII.
#include "host/core/path_text.h"

namespace {

char FoldedAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A lead byte as the last byte of the text stands alone: there is no second
// byte to join it with.
size_t CharacterLength(std::string_view text, size_t at, const LeadBytes& lead) {
  return lead.Has(text[at]) && at + 1 < text.size() ? 2 : 1;
}

}  // namespace

// Both texts walked together: the characters of a and b must line up for
// them to be equal, so one walk of a serves both.
bool EqualsIgnoringCase(std::string_view a, std::string_view b, const LeadBytes& lead) {
  if (a.size() != b.size()) return false;
  for (size_t at = 0; at < a.size();) {
    size_t length = CharacterLength(a, at, lead);
    if (length == 2) {
      if (a[at] != b[at] || a[at + 1] != b[at + 1]) return false;
    } else if (FoldedAscii(a[at]) != FoldedAscii(b[at])) {
      return false;
    }
    at += length;
  }
  return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view start, const LeadBytes& lead) {
  if (text.size() < start.size()) return false;
  // A start that ends on the lead byte of a character of text cuts it.
  std::string_view front = text.substr(0, start.size());
  size_t at = 0;
  while (at < front.size()) at += CharacterLength(text, at, lead);
  return at == front.size() && EqualsIgnoringCase(front, start, lead);
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view end, const LeadBytes& lead) {
  if (text.size() < end.size()) return false;
  size_t from = text.size() - end.size();
  size_t at = 0;
  while (at < from) at += CharacterLength(text, at, lead);
  return at == from && EqualsIgnoringCase(text.substr(from), end, lead);
}

size_t LastCharacter(std::string_view text, char c, const LeadBytes& lead) {
  size_t found = std::string_view::npos;
  for (size_t at = 0; at < text.size();) {
    size_t length = CharacterLength(text, at, lead);
    if (length == 1 && text[at] == c) found = at;
    at += length;
  }
  return found;
}

size_t LastSeparator(std::string_view path, const LeadBytes& lead) {
  size_t backslash = LastCharacter(path, '\\', lead), slash = LastCharacter(path, '/', lead);
  if (backslash == std::string_view::npos) return slash;
  if (slash == std::string_view::npos) return backslash;
  return backslash > slash ? backslash : slash;
}

std::string_view FolderPart(std::string_view path, const LeadBytes& lead) {
  size_t backslash = LastBackslash(path, lead);
  return backslash == std::string_view::npos ? std::string_view() : path.substr(0, backslash + 1);
}

std::string_view NamePart(std::string_view path, const LeadBytes& lead) {
  size_t backslash = LastBackslash(path, lead);
  return backslash == std::string_view::npos ? path : path.substr(backslash + 1);
}

std::string WithBackslash(std::string path, const LeadBytes& lead) {
  if (!EndsWithBackslash(path, lead)) path += '\\';
  return path;
}
