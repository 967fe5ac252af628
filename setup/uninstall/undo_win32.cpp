// TUndoSystem on Win32: the redirection-aware file calls, the registry in
// either view, profile files, the shell, program starts with waits that keep
// the window responsive, and the registration helpers.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/pending_renames.h"
#include "setup/foundation/redirection.h"
#include "setup/foundation/regsvr_win32.h"
#include "setup/foundation/shared_files.h"
#include "setup/uninstall/undo.h"

namespace {

std::string environmentValue(const char* name) {
  char buffer[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
  return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

REGSAM viewAccess(TRegView view) { return RegViewAccessFlag(view); }

LONG deleteKeyInView(TRegView view, HKEY parent, const char* name) {
  // RegDeleteKeyExA exists from XP x64 on; without it only the default view
  // can be named.
  using TRegDeleteKeyExA = LONG(WINAPI*)(HKEY, LPCSTR, REGSAM, DWORD);
  static const auto deleteKeyEx = reinterpret_cast<TRegDeleteKeyExA>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("advapi32.dll"), "RegDeleteKeyExA")));
  if (deleteKeyEx != nullptr) return deleteKeyEx(parent, name, viewAccess(view), 0);
  if (view == TRegView::View64) return ERROR_INVALID_FUNCTION;
  return RegDeleteKeyA(parent, name);
}

// Depth first; a subkey that cannot be deleted is passed over, and the key's
// own deletion then tells.
LONG deleteKeyTree(TRegView view, HKEY parent, const std::string& name) {
  HKEY key;
  if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | viewAccess(view), &key) ==
      ERROR_SUCCESS) {
    DWORD index = 0;
    std::vector<char> subkey(256);
    while (true) {
      DWORD length = static_cast<DWORD>(subkey.size());
      LONG status = RegEnumKeyExA(key, index, subkey.data(), &length, nullptr, nullptr, nullptr, nullptr);
      while (status == ERROR_MORE_DATA && subkey.size() < 65535) {
        subkey.resize(std::min<size_t>(subkey.size() * 2, 65535));
        length = static_cast<DWORD>(subkey.size());
        status = RegEnumKeyExA(key, index, subkey.data(), &length, nullptr, nullptr, nullptr, nullptr);
      }
      if (status != ERROR_SUCCESS) break;
      if (deleteKeyTree(view, key, std::string(subkey.data(), length)) != ERROR_SUCCESS) ++index;
    }
    RegCloseKey(key);
  }
  return deleteKeyInView(view, parent, name.c_str());
}

void pumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void waitForProcess(HANDLE process, TWaitMode wait) {
  if (wait == TWaitMode::UntilIdle) {
    WaitForInputIdle(process, INFINITE);
  } else if (wait == TWaitMode::UntilTerminated) {
    while (true) {
      pumpMessages();
      if (MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0 + 1) break;
    }
  }
  DWORD exitCode = 0;
  GetExitCodeProcess(process, &exitCode);
}

class TWin32UndoSystem final : public TUndoSystem {
 public:
  uint32_t LastError() override { return GetLastError(); }
  bool IsNT() override { return (GetVersion() & 0x80000000) == 0; }
  void SetCurrentDirToSystem() override { SetCurrentDirectoryA(GetSystemDir().c_str()); }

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

  uint32_t GetFileAttributes(bool redirectionOff, const std::string& name) override {
    return GetFileAttributesRedir(redirectionOff, name);
  }
  bool SetFileAttributes(bool redirectionOff, const std::string& name, uint32_t attributes) override {
    return SetFileAttributesRedir(redirectionOff, name, attributes);
  }
  bool DeleteFile(bool redirectionOff, const std::string& file) override {
    return DeleteFileRedir(redirectionOff, file);
  }
  bool RemoveDirectory(bool redirectionOff, const std::string& dir) override {
    return RemoveDirectoryRedir(redirectionOff, dir);
  }
  bool FindFiles(bool redirectionOff, const std::string& pattern,
                 const std::function<bool(const FoundFile&)>& each) override {
    return FindFilesRedir(redirectionOff, pattern, each);
  }
  std::string ExpandFileName(const std::string& name) override { return ::ExpandFileName(name); }
  void ScheduleRestartDelete(bool redirectionOff, const std::string& path) override {
    ScheduleRestartRename(redirectionOff, path, nullptr);
  }
  bool ScheduleRestartDeleteFolder(bool redirectionOff, const std::string& dir) override {
    std::string path = ::ExpandFileName(dir);
    if (!redirectionOff) path = MapSystemFolder(path);
    return MoveFileExRedir(redirectionOff, path, nullptr, kMoveFileDelayUntilReboot);
  }

  int32_t RegDeleteKeyTree(TRegView view, uint32_t rootKey, const std::string& key) override {
    const HKEY root = reinterpret_cast<HKEY>(static_cast<uintptr_t>(rootKey));
    if (!IsNT()) return RegDeleteKeyA(root, key.c_str());
    return deleteKeyTree(view, root, key);
  }

  int32_t RegDeleteEmptyKey(TRegView view, uint32_t rootKey, const std::string& key) override {
    const HKEY root = reinterpret_cast<HKEY>(static_cast<uintptr_t>(rootKey));
    HKEY opened;
    LONG status = RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE | viewAccess(view), &opened);
    if (status != ERROR_SUCCESS) return status;
    DWORD subkeys = 0;
    DWORD values = 0;
    status = RegQueryInfoKeyA(opened, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                              nullptr, nullptr, nullptr);
    RegCloseKey(opened);
    if (status != ERROR_SUCCESS) return status;
    if (subkeys != 0 || values != 0) return ERROR_DIR_NOT_EMPTY;
    return deleteKeyInView(view, root, key.c_str());
  }

  TRegValueOutcome RegBlankValue(TRegView view, uint32_t rootKey, const std::string& key,
                                 const std::string& value) override {
    HKEY opened;
    if (RegOpenKeyExA(reinterpret_cast<HKEY>(static_cast<uintptr_t>(rootKey)), key.c_str(), 0,
                      KEY_SET_VALUE | viewAccess(view), &opened) != ERROR_SUCCESS) {
      return TRegValueOutcome::KeyNotOpened;
    }
    const BYTE empty = 0;
    const LONG status = RegSetValueExA(opened, value.c_str(), 0, REG_SZ, &empty, 1);
    RegCloseKey(opened);
    return status == ERROR_SUCCESS ? TRegValueOutcome::Done : TRegValueOutcome::Failed;
  }

  TRegValueOutcome RegRemoveValue(TRegView view, uint32_t rootKey, const std::string& key,
                                  const std::string& value) override {
    HKEY opened;
    if (RegOpenKeyExA(reinterpret_cast<HKEY>(static_cast<uintptr_t>(rootKey)), key.c_str(), 0,
                      KEY_QUERY_VALUE | KEY_SET_VALUE | viewAccess(view), &opened) != ERROR_SUCCESS) {
      return TRegValueOutcome::KeyNotOpened;
    }
    TRegValueOutcome outcome = TRegValueOutcome::Done;
    if (RegQueryValueExA(opened, value.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
        RegDeleteValueA(opened, value.c_str()) != ERROR_SUCCESS) {
      outcome = TRegValueOutcome::Failed;
    }
    RegCloseKey(opened);
    return outcome;
  }

  void IniDeleteKey(const std::string& file, const std::string& section, const std::string& key) override {
    if (file.empty()) {
      WriteProfileStringA(section.c_str(), key.c_str(), nullptr);
    } else {
      WritePrivateProfileStringA(section.c_str(), key.c_str(), nullptr, file.c_str());
    }
  }
  bool IniSectionHasKeys(const std::string& file, const std::string& section) override {
    char keys[256];
    const DWORD length = file.empty()
                             ? GetProfileStringA(section.c_str(), nullptr, "", keys, sizeof keys)
                             : GetPrivateProfileStringA(section.c_str(), nullptr, "", keys, sizeof keys, file.c_str());
    return length > 0;
  }
  void IniRemoveSection(const std::string& file, const std::string& section) override {
    if (file.empty()) {
      WriteProfileStringA(section.c_str(), nullptr, nullptr);
    } else {
      WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, file.c_str());
    }
  }

  bool ReleaseSharedFileUse(TRegView view, const std::string& file) override {
    return ::ReleaseSharedFileUse(view, file);
  }
  // Quiet: a server that fails to unregister is logged, never shown.
  void UnregisterComServer(bool is64Bit, const std::string& file) override {
    RegisterComServer(is64Bit, true, file, true);
  }
  void UnregisterTypeLibrary(bool is64Bit, const std::string& file) override {
    RegisterTypeLibraryFile(is64Bit, true, file);
  }
  void RemoveFont(const std::string& fontName, const std::string& fontFile) override {
    const char* key = IsNT() ? "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"
                             : "Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";
    HKEY opened;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_SET_VALUE, &opened) == ERROR_SUCCESS) {
      RegDeleteValueA(opened, fontName.c_str());
      RegCloseKey(opened);
    }
    if (RemoveFontResourceA(fontFile.c_str())) SendNotifyMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
  }

  bool ShellExecuteOpen(const std::string& file, const std::string& parameters, const std::string& workingDir,
                        int showCommand, TWaitMode wait) override {
    const std::string dir = workingDir.empty() ? PathExtractDir(file, SystemLeadBytes()) : workingDir;
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_DDEWAIT | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = "open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = dir.c_str();
    info.nShow = showCommand;
    if (!ShellExecuteExA(&info)) return false;
    if (info.hProcess != nullptr) {
      waitForProcess(info.hProcess, wait);
      CloseHandle(info.hProcess);
    }
    return true;
  }

  bool CreateProcessRun(bool redirectionOff, const std::string& file, const std::string& parameters,
                        const std::string& workingDir, int showCommand, TWaitMode wait) override {
    std::string commandLine = ProcessCommandLine(file, parameters, IsNT(), GetSystemDir(), GetWinDir());
    const std::string dir = workingDir.empty() ? PathExtractDir(file, SystemLeadBytes()) : workingDir;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showCommand);
    PROCESS_INFORMATION process{};
    BOOL started;
    {
      TRedirectionScope scope(redirectionOff);
      if (scope.Failed()) return false;
      started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE,
                               nullptr, dir.empty() ? nullptr : dir.c_str(), &startup, &process);
    }
    if (!started) return false;
    CloseHandle(process.hThread);
    waitForProcess(process.hProcess, wait);
    CloseHandle(process.hProcess);
    return true;
  }

  void NotifyShellFileDeleted(const std::string& file) override {
    SHChangeNotify(SHCNE_DELETE, SHCNF_PATHA, file.c_str(), nullptr);
  }
  void NotifyShellFolderRemoved(const std::string& dir) override {
    SHChangeNotify(SHCNE_RMDIR, SHCNF_PATHA, dir.c_str(), nullptr);
  }
  void NotifyShellFolderChanged(const std::string& dir) override {
    SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA | SHCNF_FLUSH, dir.c_str(), nullptr);
  }
  void NotifyShellAssociationsChanged() override { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }
  void BroadcastEnvironmentChange() override {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("Environment"),
                        SMTO_ABORTIFHUNG, 5000, &result);
  }
};

}  // namespace

TUndoSystem& RealUndoSystem() {
  static TWin32UndoSystem system;
  return system;
}

bool TUninstallLog::RunUninstallRecords(bool fromUninstaller, const std::function<void()>& dataFilesCallback) {
  return ::RunUninstallRecords(*this, RealUndoSystem(), fromUninstaller, dataFilesCallback);
}
