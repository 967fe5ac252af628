// ASCII case folding of names, and the parts of Windows paths walked a
// character at a time, so that no trail byte is taken for a separator.
#include "setup/foundation/path_text.h"

namespace {
constexpr size_t npos = std::string_view::npos;

// Where the last character starts; npos for an empty text.
size_t lastCharStart(std::string_view text, const TLeadBytes& leadBytes) {
  size_t last = npos;
  for (size_t i = 0; i < text.size(); i = NextCharIndex(text, i, leadBytes)) last = i;
  return last;
}

// The last separator or drive colon, and where the character before it starts.
struct LastDelimiter {
  size_t at = npos;
  size_t before = npos;
};
LastDelimiter lastDelimiter(std::string_view path, const TLeadBytes& leadBytes) {
  LastDelimiter found;
  size_t previous = npos;
  for (size_t i = 0; i < path.size(); i = NextCharIndex(path, i, leadBytes)) {
    if (IsPathSeparator(path[i]) || path[i] == ':') found = {i, previous};
    previous = i;
  }
  return found;
}

// The dot that starts the extension; npos when the name has none.
size_t extensionStart(std::string_view path, const TLeadBytes& leadBytes) {
  size_t dot = npos;
  for (size_t i = PathNameStart(path, leadBytes); i < path.size(); i = NextCharIndex(path, i, leadBytes)) {
    if (path[i] == '.') dot = i;
  }
  return dot;
}

std::string mapped(std::string_view text, char (*map)(char)) {
  std::string result(text);
  for (char& c : result) c = map(c);
  return result;
}
}  // namespace

std::string AsciiLowerCase(std::string_view text) { return mapped(text, AsciiLower); }
std::string AsciiUpperCase(std::string_view text) { return mapped(text, AsciiUpper); }

bool SameTextAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareTextAscii(a, b) == 0;
}

int CompareTextAscii(std::string_view a, std::string_view b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
    const auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

bool StartsWithTextAscii(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}

bool EndsWithTextAscii(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && SameTextAscii(text.substr(text.size() - suffix.size()), suffix);
}

size_t PathNameStart(std::string_view path, const TLeadBytes& leadBytes) {
  const size_t at = lastDelimiter(path, leadBytes).at;
  return at == npos ? 0 : at + 1;
}

std::string PathExtractName(std::string_view path, const TLeadBytes& leadBytes) {
  return std::string(path.substr(PathNameStart(path, leadBytes)));
}

std::string PathExtractPath(std::string_view path, const TLeadBytes& leadBytes) {
  return std::string(path.substr(0, PathNameStart(path, leadBytes)));
}

std::string PathExtractDir(std::string_view path, const TLeadBytes& leadBytes) {
  const LastDelimiter last = lastDelimiter(path, leadBytes);
  if (last.at == npos) return {};
  // A colon is the drive's own; a separator first in the path or right after
  // "C:" is the root's.
  const bool rootSeparator = last.before == npos || (path[last.before] == ':' && last.before + 1 == last.at);
  if (path[last.at] == ':' || rootSeparator) return std::string(path.substr(0, last.at + 1));
  return std::string(path.substr(0, last.at));
}

std::string PathExtractExt(std::string_view path, const TLeadBytes& leadBytes) {
  const size_t dot = extensionStart(path, leadBytes);
  return dot == npos ? std::string() : std::string(path.substr(dot));
}

std::string PathChangeExt(std::string_view path, std::string_view extension, const TLeadBytes& leadBytes) {
  std::string result(path.substr(0, extensionStart(path, leadBytes)));
  result.append(extension);
  return result;
}

size_t PathDrivePartLength(std::string_view path, const TLeadBytes& leadBytes, bool significantSlash) {
  const size_t length = path.size();
  if (length >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
    // Server and share: stop at the separator that follows the share.
    size_t i = 2;
    int separators = 0;
    while (i < length) {
      if (IsPathSeparator(path[i])) {
        if (++separators >= 2) break;
        do {
          ++i;
        } while (i < length && IsPathSeparator(path[i]));
      } else {
        i = NextCharIndex(path, i, leadBytes);
      }
    }
    return i;
  }
  // "\:stream" names a stream of the current drive's root, not a drive "\".
  if (length >= 1 && IsPathSeparator(path[0])) return significantSlash ? 1 : 0;
  if (length >= 2 && path[1] == ':' && !IsLeadByte(leadBytes, static_cast<uint8_t>(path[0]))) {
    return significantSlash && length >= 3 && IsPathSeparator(path[2]) ? 3 : 2;
  }
  return 0;
}

std::string PathExtractDrive(std::string_view path, const TLeadBytes& leadBytes) {
  return std::string(path.substr(0, PathDrivePartLength(path, leadBytes, false)));
}

bool PathEndsWithSeparator(std::string_view path, const TLeadBytes& leadBytes) {
  const size_t last = lastCharStart(path, leadBytes);
  return last != npos && last + 1 == path.size() && IsPathSeparator(path[last]);
}

std::string AddBackslash(std::string_view path, const TLeadBytes& leadBytes) {
  std::string result(path);
  if (!result.empty() && !PathEndsWithSeparator(result, leadBytes)) result += '\\';
  return result;
}

std::string RemoveBackslash(std::string_view path, const TLeadBytes& leadBytes) {
  std::string result(path);
  while (PathEndsWithSeparator(result, leadBytes)) result.pop_back();
  return result;
}

std::string RemoveBackslashUnlessRoot(std::string_view path, const TLeadBytes& leadBytes) {
  const size_t root = PathDrivePartLength(path, leadBytes, true);
  std::string result(path);
  while (result.size() > root && PathEndsWithSeparator(result, leadBytes)) result.pop_back();
  return result;
}
