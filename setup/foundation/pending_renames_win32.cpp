// Restart-time renames on Windows: MoveFileEx on NT, WININIT.INI on the 9x
// platforms, and the session manager's values read back.
#include <windows.h>

#include <vector>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/file_ops_win32.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/pending_renames.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/system_text.h"

namespace {
bool isNT() { return (GetVersion() & 0x80000000u) == 0; }

std::string wininitPath() { return AddPathSeparator(GetWinDir()) + "WININIT.INI"; }

template <typename Each>
void forEachSessionManagerValue(Each each) {
  SystemRegistry& registry = RealSystemRegistry();
  RegKey key = 0;
  if (registry.OpenKey(TRegView::View32, kHKeyLocalMachine, kSessionManagerKey, kKeyQueryValue, key) != kRegSuccess) {
    return;
  }
  TRegKeyCloser closer(registry, key);
  for (const char* name : {kPendingRenamesValue, kPendingRenamesValue2}) {
    std::vector<uint8_t> bytes;
    uint32_t type = 0;
    if (registry.QueryValue(key, name, type, bytes) == kRegSuccess) each(bytes, type);
  }
}
}  // namespace

std::string MapSystemFolder(const std::string& path) {
#ifdef _WIN64
  // A 64-bit process's system32 is the real one already.
  return path;
#else
  static const std::pair<std::string, std::string> folders = [] {
    char wow64[MAX_PATH];
    // Fails on 32-bit Windows, which has no SysWOW64.
    const UINT n = GetSystemWow64DirectoryA(wow64, sizeof wow64);
    std::string wow64Dir = n > 0 && n < sizeof wow64 ? std::string(wow64, n) : std::string();
    return std::make_pair(GetSystemDir(), wow64Dir);
  }();
  return MapSystemFolderPath(path, folders.first, folders.second);
#endif
}

void ScheduleRestartRename(bool redirectionOff, const std::string& source, const std::string* destination) {
  std::string from = ExpandFileName(source);
  std::string to = destination != nullptr ? ExpandFileName(*destination) : std::string();
  if (isNT()) {
    if (!redirectionOff) {
      from = MapSystemFolder(from);
      if (destination != nullptr) to = MapSystemFolder(to);
    }
    if (!MoveFileExRedir(redirectionOff, from, destination != nullptr ? to.c_str() : nullptr,
                         MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING)) {
      RaiseFunctionFailed("MoveFileEx", GetLastError());
    }
    return;
  }
  // The profile functions cache WININIT.INI; flush it before editing the file.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, "WININIT.INI");
  const std::string sourceShort = GetShortNameRedir(false, from);
  const std::string destinationShort = destination != nullptr ? GetShortNameRedir(false, to) : std::string();
  ScheduleRestartRenameInWininit(
      GetWinDir(), WininitRenameLine(destination != nullptr ? &destinationShort : nullptr, sourceShort));
}

void EnumPendingRenames(const PendingRenameFunc& each) {
  if (!isNT()) {
    EnumPendingRenamesInWininitFile(wininitPath(), each);
    return;
  }
  forEachSessionManagerValue([&](const std::vector<uint8_t>& bytes, uint32_t type) {
    if (type == kRegMultiSz) EnumPendingRenamesInMultiSz(bytes, each);
  });
}

TMD5Digest PendingRenamesDigest() {
  if (!isNT()) return PendingRenamesDigestOfWininitFile(wininitPath());
  TMD5Context context;
  forEachSessionManagerValue(
      [&](const std::vector<uint8_t>& bytes, uint32_t) { context.Update(bytes.data(), bytes.size()); });
  return context.Final();
}
