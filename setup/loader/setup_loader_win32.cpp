// The setup loader: finds the engine, the setup data and the file data that a
// one-file setup carries after the loader's own image, writes the engine to a
// private temporary folder, runs it in loader mode ("/SL4"), answers its
// notifications, passes its exit code on and removes what it wrote.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "setup/data/loader_notify.h"
#include "setup/foundation/messages.h"
#include "setup/loader/loader_layout.h"

namespace {

constexpr wchar_t kWindowClass[] = L"ZelkSetupLoader";
constexpr int kExitSetupFailed = 1;

bool gRestartRequested = false;
LPARAM gActiveLanguage = 0;
bool gSuppressMessageBoxes = false;

std::wstring Widen(const char* text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring out(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
  return out;
}

std::wstring SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring out = text ? text : L"";
  if (text) LocalFree(text);
  while (!out.empty() && (out.back() == L'\r' || out.back() == L'\n' || out.back() == L' ')) out.pop_back();
  return out + L" (" + std::to_wstring(code) + L")";
}

void ShowError(const std::wstring& text) {
  if (!gSuppressMessageBoxes) MessageBoxW(nullptr, text.c_str(), L"Setup", MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
}

// Owns a handle; closes it on every path.
struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  explicit Handle(HANDLE handle) : h(handle) {}
  ~Handle() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return h && h != INVALID_HANDLE_VALUE; }
};

bool ReadAt(HANDLE file, uint64_t offset, void* buffer, DWORD count) {
  LARGE_INTEGER at;
  at.QuadPart = LONGLONG(offset);
  if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return false;
  DWORD got = 0;
  return ReadFile(file, buffer, count, &got, nullptr) && got == count;
}

// The program name ends at the first blank outside quotes, as the C runtime
// parses it; everything after it goes to the engine unchanged.
std::wstring ArgumentsAfterProgramName(const wchar_t* commandLine) {
  const wchar_t* p = commandLine;
  bool quoted = false;
  for (; *p; ++p) {
    if (*p == L'"') quoted = !quoted;
    else if (!quoted && (*p == L' ' || *p == L'\t')) break;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

bool HasSwitch(const std::wstring& arguments, const wchar_t* name) {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW((L"x " + arguments).c_str(), &count);
  bool found = false;
  for (int i = 1; argv && i < count; i++) {
    if (lstrcmpiW(argv[i], name) == 0) found = true;
  }
  if (argv) LocalFree(argv);
  return found;
}

// The engine parses its arguments as ANSI text: a path that the code page
// cannot hold goes as its short name.
std::wstring AnsiSafePath(const std::wstring& path) {
  BOOL lossy = FALSE;
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), -1, nullptr, 0, nullptr, &lossy);
  if (!lossy) return path;
  wchar_t shortPath[MAX_PATH];
  const DWORD n = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(shortPath) : path;
}

LRESULT CALLBACK LoaderWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kLoaderNotifyMessage) {
    if (wParam == kLoaderNotifyLanguageChanged) {
      gActiveLanguage = lParam;
      return 0;
    }
    if (wParam == kLoaderNotifyRestart) {
      // The engine leaves the restart to the loader, which still runs once
      // the engine and its files are gone.
      gRestartRequested = true;
      return 1;
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// A folder of our own under the user's temporary folder: the name of a
// unique temporary file, made a folder.
std::wstring CreatePrivateTempFolder() {
  wchar_t tempPath[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, tempPath);
  if (n == 0 || n >= MAX_PATH) return {};
  for (int attempt = 0; attempt < 100; attempt++) {
    wchar_t name[MAX_PATH];
    if (!GetTempFileNameW(tempPath, L"zsl", 0, name)) return {};
    DeleteFileW(name);
    if (CreateDirectoryW(name, nullptr)) return name;
  }
  return {};
}

bool CopyEngine(HANDLE source, const TLoaderTrailer& trailer, const std::wstring& enginePath) {
  Handle out(CreateFileW(enginePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out.ok()) return false;
  LARGE_INTEGER at;
  at.QuadPart = LONGLONG(trailer.EngineOffset);
  if (!SetFilePointerEx(source, at, nullptr, FILE_BEGIN)) return false;
  std::unique_ptr<char[]> buffer(new char[65536]);
  uint64_t left = trailer.EngineSize;
  while (left > 0) {
    const DWORD piece = DWORD(left < 65536 ? left : 65536);
    DWORD got = 0, put = 0;
    if (!ReadFile(source, buffer.get(), piece, &got, nullptr) || got != piece) {
      SetLastError(ERROR_HANDLE_EOF);
      return false;
    }
    if (!WriteFile(out.h, buffer.get(), piece, &put, nullptr) || put != piece) return false;
    left -= piece;
  }
  return true;
}

// The engine's image can stay mapped for a moment after its process ended.
void RemoveEngine(const std::wstring& folder, const std::wstring& enginePath) {
  for (int attempt = 0; attempt < 50; attempt++) {
    if (DeleteFileW(enginePath.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) break;
    Sleep(100);
  }
  RemoveDirectoryW(folder.c_str());
}

bool RestartWindows() {
  HANDLE token;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
      AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    }
    CloseHandle(token);
  }
  return ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION |
                                       SHTDN_REASON_FLAG_PLANNED);
}

// Runs the engine and pumps messages until it ends; its exit code, or -1
// when it could not be started or waited for (the error is shown).
int RunEngine(const std::wstring& commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring mutableLine = commandLine;
  // The engine keeps the loader's current folder, so that relative paths in
  // the user's options mean what they meant to the user.
  if (!CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    ShowError(L"CreateProcess failed: " + SystemMessage(GetLastError()));
    return -1;
  }
  CloseHandle(process.hThread);
  Handle processHandle(process.hProcess);
  for (;;) {
    const DWORD wait = MsgWaitForMultipleObjects(1, &processHandle.h, FALSE, INFINITE, QS_ALLINPUT);
    if (wait == WAIT_OBJECT_0) break;
    if (wait != WAIT_OBJECT_0 + 1) {
      ShowError(L"MsgWaitForMultipleObjects failed: " + SystemMessage(GetLastError()));
      return -1;
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(processHandle.h, &code)) {
    ShowError(L"GetExitCodeProcess failed: " + SystemMessage(GetLastError()));
    return -1;
  }
  return int(code);
}

int RunLoader(HINSTANCE instance) {
  const std::wstring arguments = ArgumentsAfterProgramName(GetCommandLineW());
  gSuppressMessageBoxes = HasSwitch(arguments, L"/SUPPRESSMSGBOXES") &&
                          (HasSwitch(arguments, L"/SILENT") || HasSwitch(arguments, L"/VERYSILENT"));

  wchar_t ownPath[MAX_PATH];
  const DWORD ownLength = GetModuleFileNameW(nullptr, ownPath, MAX_PATH);
  if (ownLength == 0 || ownLength >= MAX_PATH) {
    ShowError(L"GetModuleFileName failed: " + SystemMessage(GetLastError()));
    return kExitSetupFailed;
  }
  Handle own(CreateFileW(ownPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!own.ok()) {
    ShowError(std::wstring(ownPath) + L": " + SystemMessage(GetLastError()));
    return kExitSetupFailed;
  }
  LARGE_INTEGER size{};
  uint8_t tail[kLoaderTrailerSize];
  std::optional<TLoaderTrailer> trailer;
  if (GetFileSizeEx(own.h, &size) && uint64_t(size.QuadPart) >= kLoaderTrailerSize &&
      ReadAt(own.h, uint64_t(size.QuadPart) - kLoaderTrailerSize, tail, kLoaderTrailerSize)) {
    trailer = DecodeLoaderTrailer(tail, uint64_t(size.QuadPart));
  }
  if (!trailer) {
    ShowError(Widen(kSetupFilesCorrupted));
    return kExitSetupFailed;
  }

  const std::wstring folder = CreatePrivateTempFolder();
  if (folder.empty()) {
    ShowError(L"Could not create a temporary folder: " + SystemMessage(GetLastError()));
    return kExitSetupFailed;
  }
  std::wstring baseName = ownPath;
  baseName = baseName.substr(baseName.find_last_of(L"\\/") + 1);
  if (const size_t dot = baseName.rfind(L'.'); dot != std::wstring::npos) baseName.resize(dot);
  const std::wstring enginePath = folder + L"\\" + baseName + L".tmp";

  int exitCode = kExitSetupFailed;
  if (!CopyEngine(own.h, *trailer, enginePath)) {
    ShowError(L"Could not write " + enginePath + L": " + SystemMessage(GetLastError()));
  } else {
    CloseHandle(own.h);
    own.h = INVALID_HANDLE_VALUE;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = LoaderWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, kWindowClass, L"Setup", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (!window) {
      ShowError(L"CreateWindow failed: " + SystemMessage(GetLastError()));
    } else {
      const std::wstring commandLine =
          L"\"" + enginePath + L"\" /SL4 " + std::to_wstring(uintptr_t(window)) + L" \"" + AnsiSafePath(ownPath) +
          L"\" " + std::to_wstring(trailer->SetupDataOffset) + L" " + std::to_wstring(trailer->FileDataOffset) +
          (arguments.empty() ? L"" : L" " + arguments);
      const int code = RunEngine(commandLine);
      if (code != -1) exitCode = code;
      DestroyWindow(window);
    }
  }
  RemoveEngine(folder, enginePath);
  if (gRestartRequested && !RestartWindows()) {
    ShowError(L"Setup was unable to restart the computer: " + SystemMessage(GetLastError()));
  }
  return exitCode;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) { return RunLoader(instance); }
