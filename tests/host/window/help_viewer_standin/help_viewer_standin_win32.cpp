// A stand-in for the HTML Help library, put beside a test's copy of Tesvel.exe
// as hhctrl.ocx: each HtmlHelpA call appends the owner, the command and the
// path it was given to help.trace in its own folder, and shows nothing.
#include <windows.h>

#include <string>

namespace {

HMODULE self = nullptr;

std::string TracePath() {
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
  std::string folder(path, n);
  return folder.substr(0, folder.rfind('\\') + 1) + "help.trace";
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) self = instance;
  return TRUE;
}

extern "C" HWND WINAPI HtmlHelpA(HWND owner, LPCSTR file, UINT command, DWORD_PTR) {
  std::string line = std::string(owner == GetDesktopWindow() ? "desktop" : "other") + " " +
                     std::to_string(command) + " " + (file != nullptr ? file : "<null>") + "\r\n";
  HANDLE trace = CreateFileA(TracePath().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (trace != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(trace, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(trace);
  }
  return nullptr;
}
