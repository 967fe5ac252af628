// The user's temporary folder as the system names it.
#include <windows.h>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/file_ops_win32.h"
#include "setup/foundation/temp_files.h"

namespace {
std::string environmentFolder(const char* name) {
  char buffer[MAX_PATH];
  const DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
  if (n == 0 || n >= sizeof buffer) return {};
  std::string value(buffer, n);
  return DirExistsRedir(false, value) ? value : std::string();
}

bool isNT() { return (GetVersion() & 0x80000000u) == 0; }
}  // namespace

std::string GetTempDir() {
  std::string dir = environmentFolder("TMP");
  if (dir.empty()) dir = environmentFolder("TEMP");
  if (dir.empty() && isNT()) dir = environmentFolder("USERPROFILE");
  if (dir.empty()) dir = GetWinDir();
  return AddPathSeparator(ExpandFileName(dir));
}
