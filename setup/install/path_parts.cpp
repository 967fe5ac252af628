// Drive parts and trailing backslashes of Windows paths.
#include "setup/install/path_parts.h"

namespace {
bool isSlash(char c) { return c == '\\' || c == '/'; }

size_t nextChar(std::string_view s, size_t i, const TLeadBytes& leadBytes) {
  return IsLeadByte(leadBytes, static_cast<uint8_t>(s[i])) && i + 1 < s.size() ? i + 2 : i + 1;
}
}  // namespace

size_t PathDrivePartLength(std::string_view path, const TLeadBytes& leadBytes, bool significantSlash) {
  const size_t length = path.size();
  if (length >= 2 && isSlash(path[0]) && isSlash(path[1])) {
    // Server and share: stop at the slash that follows the share.
    size_t i = 2;
    int slashes = 0;
    while (i < length) {
      if (isSlash(path[i])) {
        if (++slashes >= 2) break;
        do {
          ++i;
        } while (i < length && isSlash(path[i]));
      } else {
        i = nextChar(path, i, leadBytes);
      }
    }
    return i;
  }
  // "\:stream" names a stream of the current drive's root, not a drive "\".
  if (length >= 1 && isSlash(path[0])) return significantSlash ? 1 : 0;
  if (length >= 2 && path[1] == ':' && !IsLeadByte(leadBytes, static_cast<uint8_t>(path[0]))) {
    return significantSlash && length >= 3 && isSlash(path[2]) ? 3 : 2;
  }
  return 0;
}

std::string PathExtractDrive(std::string_view path, const TLeadBytes& leadBytes) {
  return std::string(path.substr(0, PathDrivePartLength(path, leadBytes, false)));
}

bool PathEndsWithBackslash(std::string_view path, const TLeadBytes& leadBytes) {
  size_t last = std::string_view::npos;
  for (size_t i = 0; i < path.size(); i = nextChar(path, i, leadBytes)) last = i;
  return last != std::string_view::npos && path[last] == '\\' && last + 1 == path.size();
}

std::string RemoveBackslashUnlessRoot(std::string_view path, const TLeadBytes& leadBytes) {
  const size_t root = PathDrivePartLength(path, leadBytes, true);
  std::string result(path);
  while (result.size() > root && PathEndsWithBackslash(result, leadBytes)) result.pop_back();
  return result;
}

std::string AddBackslash(std::string_view path, const TLeadBytes& leadBytes) {
  std::string result(path);
  if (!result.empty() && !PathEndsWithBackslash(result, leadBytes)) result += '\\';
  return result;
}
