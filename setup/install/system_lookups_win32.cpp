// The system lookups of the constants on Windows.
#include <windows.h>

#include <atomic>
#include <vector>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/file_ops_win32.h"
#include "setup/foundation/profile_strings_win32.h"
#include "setup/install/system_lookups.h"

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

// Registry strings may lack their terminating zero or carry several.
std::string stringData(const std::vector<char>& data, DWORD size) {
  std::string value(data.data(), size);
  while (!value.empty() && value.back() == '\0') value.pop_back();
  return value;
}

class Win32Lookups : public SystemLookups {
 public:
  std::string ShellFolderPath(int csidl) override {
    const ShGetFolderPathFunction function = shGetFolderPath();
    if (function == nullptr) return {};
    char path[MAX_PATH + 1] = {};
    if (FAILED(function(nullptr, csidl | kCsidlFlagCreate, nullptr, 0, path))) return {};
    path[MAX_PATH] = '\0';
    if (path[0] == '\0') return {};
    return ExpandFileName(path);
  }

  bool ReadRegistryString(TRegView view, uint32_t rootKey, const std::string& subkey, const std::string& valueName,
                          std::string& value) override {
    // A 32-bit program sees the 32-bit view without asking; only the 64-bit
    // view needs the flag, which older systems would refuse.
    const REGSAM access = KEY_QUERY_VALUE | (view == TRegView::View64 ? RegViewAccessFlag(view) : 0);
    HKEY key;
    if (RegOpenKeyExA(reinterpret_cast<HKEY>(static_cast<uintptr_t>(rootKey)), subkey.c_str(), 0, access, &key) !=
        ERROR_SUCCESS) {
      return false;
    }
    bool found = false;
    std::vector<char> data(256);
    for (int attempt = 0; attempt < 8; ++attempt) {
      DWORD type = 0;
      DWORD size = static_cast<DWORD>(data.size());
      const LONG status =
          RegQueryValueExA(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
      if (status == ERROR_MORE_DATA) {
        data.resize(size + 1);
        continue;
      }
      if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        value = stringData(data, size);
        found = true;
      }
      break;
    }
    RegCloseKey(key);
    return found;
  }

  bool ReadIniString(const std::string& fileName, const std::string& section, const std::string& key,
                     std::string& value) override {
    return ReadPrivateProfileValue(fileName, section, key, value);
  }

  std::string EnvironmentVariable(const std::string& name) override {
    std::vector<char> buffer(256);
    for (;;) {
      const DWORD n = GetEnvironmentVariableA(name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
      if (n == 0) return {};
      if (n < buffer.size()) return std::string(buffer.data(), n);
      buffer.resize(n + 1);
    }
  }

  std::string ComputerName() override {
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = sizeof name;
    return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
  }

  std::string UserName() override {
    char name[257];
    DWORD size = sizeof name;
    if (!GetUserNameA(name, &size) || size == 0) return {};
    return std::string(name, size - 1);  // size counts the terminating zero
  }

  std::string WindowsDir() override { return GetWinDir(); }
  std::string SystemDir() override { return GetSystemDir(); }

  std::string SysWow64Dir() override {
    using Function = UINT(WINAPI*)(LPSTR, UINT);
    const auto function = reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetSystemWow64DirectoryA")));
    if (function == nullptr) return {};
    char path[MAX_PATH];
    const UINT n = function(path, sizeof path);
    if (n == 0 || n >= sizeof path) return {};
    return RemovePathSeparator(std::string(path, n));
  }
};
}  // namespace

void SetShGetFolderPathFunction(void* function) {
  g_chosenShGetFolderPath = reinterpret_cast<ShGetFolderPathFunction>(function);
}

SystemLookups& PlatformLookups() {
  static Win32Lookups lookups;
  return lookups;
}
