// Restart-time renames on Windows: whether the system is NT, its system
// folder as a 32-bit process sees it, and the profile cache the 9x platforms
// keep of WININIT.INI.
#include <windows.h>

#include "setup/foundation/pending_renames_win32.h"
#include "setup/foundation/real_system_api.h"

namespace {
bool isNT() { return (GetVersion() & 0x80000000u) == 0; }

// The system folder and, for a 32-bit process on 64-bit Windows, SysWOW64.
const std::pair<std::string, std::string>& systemFolders() {
  static const std::pair<std::string, std::string> folders = [] {
    SystemFiles& files = RealSystemFiles();
#ifdef _WIN64
    // A 64-bit process's system32 is the real one already.
    return std::make_pair(files.SystemFolder(), std::string());
#else
    // Empty on 32-bit Windows, which has no SysWOW64.
    return std::make_pair(files.SystemFolder(), files.SysWow64Folder());
#endif
  }();
  return folders;
}
}  // namespace

TRestartRenameSystem RealRestartRenameSystem() {
  const auto& folders = systemFolders();
  return TRestartRenameSystem{RealSystemFiles(), RealSystemRegistry(), isNT(), folders.first, folders.second};
}

std::string MapSystemFolder(const std::string& path) {
  const auto& folders = systemFolders();
  return MapSystemFolderPath(path, folders.first, folders.second);
}

void ScheduleRestartRename(bool redirectionOff, const std::string& source, const std::string* destination) {
  const TRestartRenameSystem system = RealRestartRenameSystem();
  // The profile functions cache WININIT.INI; flush it before editing the file.
  if (!system.isNT) WritePrivateProfileStringA(nullptr, nullptr, nullptr, "WININIT.INI");
  ScheduleRestartRename(system, redirectionOff, source, destination);
}

void EnumPendingRenames(const PendingRenameFunc& each) { EnumPendingRenames(RealRestartRenameSystem(), each); }

TMD5Digest PendingRenamesDigest() { return PendingRenamesDigest(RealRestartRenameSystem()); }
