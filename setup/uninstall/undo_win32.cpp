// The reverse run's services on Win32: the protected folders as the system
// names them, the registration helpers, and restart-time deletions.
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/file_ops_win32.h"
#include "setup/foundation/pending_renames_win32.h"
#include "setup/foundation/regsvr_win32.h"
#include "setup/uninstall/undo_win32.h"

namespace {

std::string environmentValue(const char* name) {
  char buffer[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
  return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

class TWin32UndoServices final : public TUndoServices {
 public:
  bool IsNT() override { return (GetVersion() & 0x80000000) == 0; }

  std::vector<std::string> ProtectedFolders() override {
    std::vector<std::string> folders{GetWinDir(), GetSystemDir()};
    char buffer[MAX_PATH];
    using TGetSystemWow64DirectoryA = UINT(WINAPI*)(LPSTR, UINT);
    const auto getWow64Dir = reinterpret_cast<TGetSystemWow64DirectoryA>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetSystemWow64DirectoryA")));
    if (getWow64Dir != nullptr) {
      const UINT length = getWow64Dir(buffer, sizeof buffer);
      if (length > 0 && length < sizeof buffer) folders.emplace_back(buffer, length);
    }
    if (SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, buffer) == S_OK) {
      folders.emplace_back(buffer);
    }
    for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "SystemDrive", "SystemRoot"}) {
      std::string value = environmentValue(name);
      if (!value.empty()) folders.push_back(value);
    }
    return folders;
  }

  // Quiet: a server that fails to unregister is logged, never shown.
  void UnregisterComServer(bool is64Bit, const std::string& file) override {
    RegisterComServer(is64Bit, true, file, true);
  }
  void UnregisterTypeLibrary(bool is64Bit, const std::string& file) override {
    RegisterTypeLibraryFile(is64Bit, true, file);
  }

  void ScheduleRestartDelete(bool redirectionOff, const std::string& path) override {
    ScheduleRestartRename(redirectionOff, path, nullptr);
  }
  uint32_t ScheduleRestartDeleteFolder(bool redirectionOff, const std::string& dir) override {
    std::string path = ::ExpandFileName(dir);
    if (!redirectionOff) path = MapSystemFolder(path);
    if (MoveFileExRedir(redirectionOff, path, nullptr, kMoveFileDelayUntilReboot)) return 0;
    return GetLastError();
  }
};

}  // namespace

TUndoServices& RealUndoServices() {
  static TWin32UndoServices services;
  return services;
}
