// Help viewer, folder browser and launching on Win32. The help library is
// loaded by name at run time, so a system without it only loses "Help".
#include "host/window/shell_services_win32.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <vector>

namespace {

// Selects the initial folder once the browser is ready for it.
int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED && data != 0) SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}

}  // namespace

Win32Shell::~Win32Shell() {
  if (helpLibrary_ != nullptr) FreeLibrary(helpLibrary_);
}

bool Win32Shell::ShowHelp(const std::string& fileAndTopic, int command) {
  if (!helpTried_) {
    helpTried_ = true;
    helpLibrary_ = LoadLibraryA("hhctrl.ocx");
    if (helpLibrary_ != nullptr)
      htmlHelp_ = reinterpret_cast<HtmlHelpFunction>(
          reinterpret_cast<void*>(GetProcAddress(helpLibrary_, "HtmlHelpA")));
  }
  if (htmlHelp_ == nullptr) return false;
  htmlHelp_(GetDesktopWindow(), fileAndTopic.c_str(), static_cast<UINT>(command), 0);
  return true;
}

std::optional<std::string> Win32Shell::BrowseForFolder(const std::string& initialFolder) {
  // The browser's tree is shell objects; it wants COM on this thread.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  char display[MAX_PATH] = {};
  BROWSEINFOA browse{};
  browse.hwndOwner = owner_();
  browse.pidlRoot = nullptr;  // the whole shell namespace
  browse.pszDisplayName = display;
  browse.lpszTitle = "Select Directory";
  browse.ulFlags = BIF_RETURNONLYFSDIRS;
  browse.lpfn = BrowseCallback;
  browse.lParam = initialFolder.empty() ? 0 : reinterpret_cast<LPARAM>(initialFolder.c_str());
  LPITEMIDLIST chosen = SHBrowseForFolderA(&browse);
  std::optional<std::string> folder;
  if (chosen != nullptr) {
    // SHGetPathFromIDListA writes up to MAX_PATH characters.
    std::vector<char> path(MAX_PATH + 1, '\0');
    if (SHGetPathFromIDListA(chosen, path.data()) && path[0] != '\0') folder = std::string(path.data());
    CoTaskMemFree(chosen);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return folder;
}

bool Win32Shell::Launch(const std::string& verb, const std::string& path) {
  HINSTANCE result = ShellExecuteA(nullptr, verb.c_str(), path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}
