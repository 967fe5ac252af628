// Every rule walks the text a character at a time: the second byte of a
// double-byte character may read as a backslash or a "|" and is neither.
#include "setup/wizard/dir_validation.h"

#include <cstdint>

#include "setup/foundation/system_codes.h"

namespace {

constexpr size_t kMaxDirLength = 240;
constexpr char kBadNameChars[] = "/:*?\"<>|";

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Slashes become backslashes and runs of backslashes one, but the two that
// open a network path stay two.
std::string CollapseSeparators(std::string_view text, const TLeadBytes& leadBytes) {
  std::string result;
  bool afterBackslash = false;
  for (size_t i = 0; i < text.size();) {
    const size_t next = NextCharIndex(text, i, leadBytes);
    const bool separator = next == i + 1 && IsPathSeparator(text[i]);
    if (separator) {
      if (!afterBackslash || result == "\\") result += '\\';
      afterBackslash = true;
    } else {
      result.append(text.substr(i, next - i));
      afterBackslash = false;
    }
    i = next;
  }
  return result;
}

// A drive's root keeps its backslash ("C:\" stays so); a network path keeps
// only its opening two, so that "\\server\" shows as the share-less path it is.
std::string RemoveTrailingBackslashes(std::string text, const TLeadBytes& leadBytes) {
  const bool network = text.size() >= 2 && text[0] == '\\' && text[1] == '\\';
  const size_t root = network ? 2 : PathDrivePartLength(text, leadBytes, true);
  while (text.size() > root && PathEndsWithSeparator(text, leadBytes)) text.pop_back();
  return text;
}

std::string NormalizeDirText(std::string_view editText, const TLeadBytes& leadBytes) {
  std::string text(editText);
  for (;;) {
    std::string normalized =
        RemoveTrailingBackslashes(CollapseSeparators(TrimBlanks(text), leadBytes), leadBytes);
    if (normalized == text) return text;
    text = std::move(normalized);
  }
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A server name of at least one character, then the backslash before the
// share.
bool HasServerAndShare(std::string_view text, const TLeadBytes& leadBytes) {
  for (size_t i = 2; i < text.size();) {
    const size_t next = NextCharIndex(text, i, leadBytes);
    if (next == i + 1 && text[i] == '\\') return i > 2;
    i = next;
  }
  return false;
}

bool IsDotsOnly(std::string_view element) {
  element = TrimBlanks(element);
  return !element.empty() && element.find_first_not_of('.') == std::string_view::npos;
}

}  // namespace

std::u16string TEditCheck::MessageText(const Messages& messages) const {
  return messages.FormatMessageText(message, {argument});
}

bool HasBadNameChar(std::string_view text, size_t from, const TLeadBytes& leadBytes) {
  for (size_t i = 0; i < text.size();) {
    const size_t next = NextCharIndex(text, i, leadBytes);
    if (i >= from && next == i + 1 && std::string_view(kBadNameChars).find(text[i]) != std::string_view::npos) {
      return true;
    }
    i = next;
  }
  return false;
}

bool HasInvalidNameText(std::string_view text, const TLeadBytes& leadBytes) {
  if (!text.empty() && text.back() == ' ') return true;
  size_t elementStart = 0;
  bool afterBlank = false;
  for (size_t i = 0; i < text.size();) {
    const size_t next = NextCharIndex(text, i, leadBytes);
    if (next == i + 1) {
      const char c = text[i];
      if (static_cast<uint8_t>(c) <= 31) return true;
      if (c == '\\') {
        if (afterBlank || IsDotsOnly(text.substr(elementStart, i - elementStart))) return true;
        elementStart = i + 1;
      }
      afterBlank = c == ' ';
    } else {
      afterBlank = false;
    }
    i = next;
  }
  return IsDotsOnly(text.substr(elementStart));
}

TEditCheck ValidateDirEdit(std::string_view editText, bool uncPathAllowed, bool rootDirAllowed,
                           SystemFiles& files, const TLeadBytes& leadBytes) {
  std::string text = NormalizeDirText(editText, leadBytes);
  if (text.size() > kMaxDirLength) return TEditCheck::Refused(std::move(text), Msg::DirNameTooLong);

  if (text.size() >= 2 && text[0] == '\\' && text[1] == '\\') {
    if (!uncPathAllowed) return TEditCheck::Refused(std::move(text), Msg::NetworkPathNotAllowed);
    if (!HasServerAndShare(text, leadBytes)) return TEditCheck::Refused(std::move(text), Msg::InvalidPath);
  } else if (text.size() < (rootDirAllowed ? 3u : 4u) || !IsAsciiLetter(text[0]) || text[1] != ':' ||
             text[2] != '\\') {
    return TEditCheck::Refused(std::move(text), Msg::InvalidPath);
  }

  if (HasInvalidNameText(text, leadBytes)) return TEditCheck::Refused(std::move(text), Msg::InvalidDirName);
  // The first two characters are the drive's letter and colon or the
  // network path's backslashes.
  if (HasBadNameChar(text, 2, leadBytes)) {
    return TEditCheck::Refused(std::move(text), Msg::BadDirNameChars, kBadNameCharsList);
  }

  const std::string root = AddBackslash(PathExtractDrive(text, leadBytes), leadBytes);
  const uint32_t attributes = files.GetAttributes(false, root);
  if (attributes == kInvalidFileAttributes || (attributes & kFileAttributeDirectory) == 0) {
    return TEditCheck::Refused(std::move(text), Msg::InvalidDrive);
  }
  return TEditCheck::Accepted(std::move(text));
}
