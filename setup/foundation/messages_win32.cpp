// Whether a messages file exists, on Windows (ANSI path).
#include <windows.h>

#include <string>

namespace messages_detail {
bool MessagesFileExists(const std::string& fileName) {
  const DWORD attributes = GetFileAttributesA(fileName.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}
}  // namespace messages_detail
