// The shell facet on Win32: its folders through SHGetFolderPathA, shortcuts
// through the shell's link object, font resources, and the change
// notifications and broadcasts.
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <atomic>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/system_shell_win32.h"
#include "setup/foundation/system_text.h"

namespace {

constexpr int kCsidlFlagCreate = 0x8000;
using ShGetFolderPathFunction = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);

std::atomic<ShGetFolderPathFunction> g_chosenShGetFolderPath{nullptr};

ShGetFolderPathFunction shGetFolderPath() {
  if (const ShGetFolderPathFunction chosen = g_chosenShGetFolderPath.load()) return chosen;
  static const ShGetFolderPathFunction function = [] {
    for (const char* module : {"shell32.dll", "shfolder.dll"}) {
      if (HMODULE handle = LoadLibraryA(module)) {
        if (FARPROC address = GetProcAddress(handle, "SHGetFolderPathA")) {
          return reinterpret_cast<ShGetFolderPathFunction>(reinterpret_cast<void*>(address));
        }
      }
    }
    return ShGetFolderPathFunction(nullptr);
  }();
  return function;
}

// Releases a COM interface when it goes out of scope.
template <typename Interface>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() {
    if (p_ != nullptr) p_->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  Interface** put() { return &p_; }
  Interface* operator->() const { return p_; }

 private:
  Interface* p_ = nullptr;
};

class Win32Shell final : public SystemShell {
 public:
  uint32_t LastError() override { return GetLastError(); }

  std::string FolderPath(int csidl) override {
    const ShGetFolderPathFunction function = shGetFolderPath();
    if (function == nullptr) return {};
    char path[MAX_PATH + 1] = {};
    if (FAILED(function(nullptr, csidl | kCsidlFlagCreate, nullptr, 0, path))) return {};
    path[MAX_PATH] = '\0';
    if (path[0] == '\0') return {};
    return ExpandFileName(path);
  }

  bool CreateShortcut(const std::string& linkFile, const TShortcutSpec& shortcut) override {
    ComRef<IShellLinkA> link;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                      reinterpret_cast<void**>(link.put()));
    if (SUCCEEDED(result)) result = link->SetPath(shortcut.target.c_str());
    if (SUCCEEDED(result)) result = link->SetArguments(shortcut.parameters.c_str());
    if (SUCCEEDED(result)) result = link->SetWorkingDirectory(shortcut.workingDir.c_str());
    if (SUCCEEDED(result) && !shortcut.description.empty()) result = link->SetDescription(shortcut.description.c_str());
    if (SUCCEEDED(result) && !shortcut.iconFile.empty()) {
      result = link->SetIconLocation(shortcut.iconFile.c_str(), shortcut.iconIndex);
    }
    if (SUCCEEDED(result)) result = link->SetShowCmd(shortcut.showCommand);
    if (SUCCEEDED(result) && shortcut.hotKey != 0) result = link->SetHotkey(shortcut.hotKey);
    ComRef<IPersistFile> file;
    if (SUCCEEDED(result)) result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.put()));
    if (SUCCEEDED(result)) {
      const std::u16string wide = AnsiToUtf16(linkFile);
      result = file->Save(reinterpret_cast<LPCOLESTR>(wide.c_str()), TRUE);
    }
    if (FAILED(result)) {
      SetLastError(static_cast<DWORD>(result));
      return false;
    }
    return true;
  }

  bool AddFont(const std::string& fontFile) override { return AddFontResourceA(fontFile.c_str()) != 0; }
  bool RemoveFont(const std::string& fontFile) override {
    return RemoveFontResourceA(fontFile.c_str()) != FALSE;
  }

  void BroadcastFontChange() override { SendNotifyMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0); }
  void BroadcastEnvironmentChange() override {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("Environment"),
                        SMTO_ABORTIFHUNG, 5000, &result);
  }
  void NotifyFileCreated(const std::string& file) override {
    SHChangeNotify(SHCNE_CREATE, SHCNF_PATHA, file.c_str(), nullptr);
  }
  void NotifyFolderCreated(const std::string& dir) override {
    SHChangeNotify(SHCNE_MKDIR, SHCNF_PATHA, dir.c_str(), nullptr);
  }
  void NotifyFileDeleted(const std::string& file) override {
    SHChangeNotify(SHCNE_DELETE, SHCNF_PATHA, file.c_str(), nullptr);
  }
  void NotifyFolderRemoved(const std::string& dir) override {
    SHChangeNotify(SHCNE_RMDIR, SHCNF_PATHA, dir.c_str(), nullptr);
  }
  void NotifyFolderChanged(const std::string& dir) override {
    SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA | SHCNF_FLUSH, dir.c_str(), nullptr);
  }
  void NotifyAssociationsChanged() override { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }
};

}  // namespace

void SetShGetFolderPathFunction(void* function) {
  g_chosenShGetFolderPath = reinterpret_cast<ShGetFolderPathFunction>(function);
}

SystemShell& RealSystemShell() {
  static Win32Shell shell;
  return shell;
}
