// The folder of the running setuptool: the module file name of the process,
// grown until it fits.
#include <windows.h>

#include <string>

#include "setup/foundation/path_text.h"
#include "setup/foundation/system_text.h"
#include "tools/setuptool/setuptool_commands.h"

std::string ToolFolder() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), DWORD(path.size()));
    if (length == 0) return ".";
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::string folder = PathExtractDir(path, SystemLeadBytes());
  return folder.empty() ? "." : folder;
}
