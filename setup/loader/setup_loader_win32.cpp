// The setup loader: finds the engine, the setup data and the file data that a
// one-file setup carries after the loader's own image, writes the engine to a
// private temporary folder, runs it in loader mode ("/SL4"), answers its
// notifications, passes its exit code on and removes what it wrote.
//
// Every one-file setup carries this program, so it stays small: plain Win32
// calls and a text buffer of its own, no C++ library, no exceptions.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>

#include "setup/data/loader_notify.h"
#include "setup/foundation/messages.h"
#include "setup/loader/loader_layout.h"

namespace {

constexpr wchar_t kWindowClass[] = L"ZelkSetupLoader";
constexpr int kExitSetupFailed = 1;
constexpr DWORD kCopyPiece = 65536;

bool gRestartRequested = false;
LPARAM gActiveLanguage = 0;
bool gSuppressMessageBoxes = false;

// A growing wide text on the process heap. The loader cannot do anything
// useful without a few kilobytes of memory, so running out ends it.
class TText {
 public:
  TText() = default;
  explicit TText(const wchar_t* text) { Append(text); }
  TText(const TText&) = delete;
  TText& operator=(const TText&) = delete;
  ~TText() {
    if (text_) HeapFree(GetProcessHeap(), 0, text_);
  }

  TText& Append(const wchar_t* text, size_t count) {
    Reserve(length_ + count);
    for (size_t i = 0; i < count; i++) text_[length_ + i] = text[i];
    length_ += count;
    text_[length_] = L'\0';
    return *this;
  }
  TText& Append(const wchar_t* text) { return Append(text, size_t(lstrlenW(text))); }
  TText& Append(const TText& text) { return Append(text.Get(), text.Length()); }
  TText& AppendNumber(uint64_t value) {
    wchar_t digits[20];
    size_t count = 0;
    do {
      digits[sizeof digits / sizeof digits[0] - ++count] = wchar_t(L'0' + value % 10);
      value /= 10;
    } while (value != 0);
    return Append(digits + sizeof digits / sizeof digits[0] - count, count);
  }
  // The room for count characters and the closing NUL, for a system call to
  // fill; SetLength then takes what it wrote.
  wchar_t* Room(size_t count) {
    Reserve(count);
    return text_;
  }
  void SetLength(size_t length) {
    length_ = length;
    text_[length_] = L'\0';
  }

  const wchar_t* Get() const { return text_ ? text_ : L""; }
  wchar_t* GetMutable() { return Room(length_); }
  size_t Length() const { return length_; }

 private:
  void Reserve(size_t count) {
    if (text_ && count < capacity_) return;
    size_t capacity = capacity_ ? capacity_ : 64;
    while (capacity <= count) capacity *= 2;
    HANDLE heap = GetProcessHeap();
    void* grown = text_ ? HeapReAlloc(heap, 0, text_, capacity * sizeof(wchar_t))
                        : HeapAlloc(heap, 0, capacity * sizeof(wchar_t));
    if (!grown) ExitProcess(kExitSetupFailed);
    if (!text_) static_cast<wchar_t*>(grown)[0] = L'\0';
    text_ = static_cast<wchar_t*>(grown);
    capacity_ = capacity;
  }

  wchar_t* text_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = 0;
};

void AppendWidened(TText& out, const char* text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (n <= 1) return;
  const size_t start = out.Length();
  wchar_t* room = out.Room(start + size_t(n));
  MultiByteToWideChar(CP_UTF8, 0, text, -1, room + start, n);
  out.SetLength(start + size_t(n) - 1);
}

// The system's text for an error code, then the code: "Access is denied. (5)".
void AppendSystemMessage(TText& out, DWORD code) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (text) {
    size_t length = size_t(lstrlenW(text));
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' ')) length--;
    out.Append(text, length);
    LocalFree(text);
  }
  out.Append(L" (").AppendNumber(code).Append(L")");
}

void ShowError(const TText& text) {
  if (!gSuppressMessageBoxes) MessageBoxW(nullptr, text.Get(), L"Setup", MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
}

// what, then the system's text for code.
void ShowSystemError(const wchar_t* what, DWORD code) {
  TText text(what);
  AppendSystemMessage(text, code);
  ShowError(text);
}
void ShowSystemError(const wchar_t* what) { ShowSystemError(what, GetLastError()); }

// Owns a handle; closes it on every path.
struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  explicit Handle(HANDLE handle) : h(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return h && h != INVALID_HANDLE_VALUE; }
  void Close() {
    if (ok()) CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
  }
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
const wchar_t* ArgumentsAfterProgramName(const wchar_t* commandLine) {
  const wchar_t* p = commandLine;
  bool quoted = false;
  for (; *p; ++p) {
    if (*p == L'"') quoted = !quoted;
    else if (!quoted && (*p == L' ' || *p == L'\t')) break;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

bool HasSwitch(const wchar_t* arguments, const wchar_t* name) {
  TText line(L"x ");
  line.Append(arguments);
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(line.Get(), &count);
  bool found = false;
  for (int i = 1; argv && i < count; i++) {
    if (lstrcmpiW(argv[i], name) == 0) found = true;
  }
  if (argv) LocalFree(argv);
  return found;
}

// The engine parses its arguments as ANSI text: a path that the code page
// cannot hold goes as its short name.
void AppendAnsiSafePath(TText& out, const wchar_t* path) {
  BOOL lossy = FALSE;
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path, -1, nullptr, 0, nullptr, &lossy);
  if (lossy) {
    wchar_t shortPath[MAX_PATH];
    const DWORD n = GetShortPathNameW(path, shortPath, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
      out.Append(shortPath, n);
      return;
    }
  }
  out.Append(path);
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
// unique temporary file, made a folder. False with the last error set.
bool CreatePrivateTempFolder(wchar_t (&folder)[MAX_PATH]) {
  wchar_t tempPath[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, tempPath);
  if (n == 0 || n >= MAX_PATH) return false;
  for (int attempt = 0; attempt < 100; attempt++) {
    if (!GetTempFileNameW(tempPath, L"zsl", 0, folder)) return false;
    DeleteFileW(folder);
    if (CreateDirectoryW(folder, nullptr)) return true;
  }
  return false;
}

bool CopyEngine(HANDLE source, const TLoaderTrailer& trailer, const wchar_t* enginePath) {
  Handle out(CreateFileW(enginePath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out.ok()) return false;
  LARGE_INTEGER at;
  at.QuadPart = LONGLONG(trailer.EngineOffset);
  if (!SetFilePointerEx(source, at, nullptr, FILE_BEGIN)) return false;
  void* buffer = HeapAlloc(GetProcessHeap(), 0, kCopyPiece);
  if (!buffer) return false;
  bool copied = true;
  for (uint64_t left = trailer.EngineSize; left > 0 && copied;) {
    const DWORD piece = DWORD(left < kCopyPiece ? left : kCopyPiece);
    DWORD got = 0, put = 0;
    if (!ReadFile(source, buffer, piece, &got, nullptr) || got != piece) {
      SetLastError(ERROR_HANDLE_EOF);
      copied = false;
    } else if (!WriteFile(out.h, buffer, piece, &put, nullptr) || put != piece) {
      copied = false;
    }
    left -= piece;
  }
  const DWORD error = GetLastError();
  HeapFree(GetProcessHeap(), 0, buffer);
  SetLastError(error);
  return copied;
}

// The engine's image can stay mapped for a moment after its process ended.
void RemoveEngine(const wchar_t* folder, const wchar_t* enginePath) {
  for (int attempt = 0; attempt < 50; attempt++) {
    if (DeleteFileW(enginePath) || GetLastError() == ERROR_FILE_NOT_FOUND) break;
    Sleep(100);
  }
  RemoveDirectoryW(folder);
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
int RunEngine(TText& commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // The engine keeps the loader's current folder, so that relative paths in
  // the user's options mean what they meant to the user.
  if (!CreateProcessW(nullptr, commandLine.GetMutable(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    ShowSystemError(L"CreateProcess failed: ");
    return -1;
  }
  CloseHandle(process.hThread);
  Handle processHandle(process.hProcess);
  for (;;) {
    const DWORD wait = MsgWaitForMultipleObjects(1, &processHandle.h, FALSE, INFINITE, QS_ALLINPUT);
    if (wait == WAIT_OBJECT_0) break;
    if (wait != WAIT_OBJECT_0 + 1) {
      ShowSystemError(L"MsgWaitForMultipleObjects failed: ");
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
    ShowSystemError(L"GetExitCodeProcess failed: ");
    return -1;
  }
  return int(code);
}

int RunLoader(HINSTANCE instance) {
  const wchar_t* arguments = ArgumentsAfterProgramName(GetCommandLineW());
  gSuppressMessageBoxes = HasSwitch(arguments, L"/SUPPRESSMSGBOXES") &&
                          (HasSwitch(arguments, L"/SILENT") || HasSwitch(arguments, L"/VERYSILENT"));

  wchar_t ownPath[MAX_PATH];
  const DWORD ownLength = GetModuleFileNameW(nullptr, ownPath, MAX_PATH);
  if (ownLength == 0 || ownLength >= MAX_PATH) {
    ShowSystemError(L"GetModuleFileName failed: ");
    return kExitSetupFailed;
  }
  Handle own(CreateFileW(ownPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!own.ok()) {
    const DWORD code = GetLastError();
    TText what(ownPath);
    ShowSystemError(what.Append(L": ").Get(), code);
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
    TText text;
    AppendWidened(text, kSetupFilesCorrupted);
    ShowError(text);
    return kExitSetupFailed;
  }

  wchar_t folder[MAX_PATH];
  if (!CreatePrivateTempFolder(folder)) {
    ShowSystemError(L"Could not create a temporary folder: ");
    return kExitSetupFailed;
  }
  // The engine is named after the setup program: "setup.exe" runs "setup.tmp".
  const wchar_t* baseName = ownPath;
  for (const wchar_t* p = ownPath; *p; ++p) {
    if (*p == L'\\' || *p == L'/') baseName = p + 1;
  }
  size_t baseLength = size_t(lstrlenW(baseName));
  for (size_t i = baseLength; i > 0; i--) {
    if (baseName[i - 1] == L'.') {
      baseLength = i - 1;
      break;
    }
  }
  TText enginePath(folder);
  enginePath.Append(L"\\").Append(baseName, baseLength).Append(L".tmp");

  int exitCode = kExitSetupFailed;
  if (!CopyEngine(own.h, *trailer, enginePath.Get())) {
    const DWORD code = GetLastError();
    TText what(L"Could not write ");
    ShowSystemError(what.Append(enginePath).Append(L": ").Get(), code);
  } else {
    own.Close();
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = LoaderWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, kWindowClass, L"Setup", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (!window) {
      ShowSystemError(L"CreateWindow failed: ");
    } else {
      TText commandLine(L"\"");
      commandLine.Append(enginePath).Append(L"\" /SL4 ").AppendNumber(uintptr_t(window)).Append(L" \"");
      AppendAnsiSafePath(commandLine, ownPath);
      commandLine.Append(L"\" ").AppendNumber(trailer->SetupDataOffset).Append(L" ");
      commandLine.AppendNumber(trailer->FileDataOffset);
      if (*arguments) commandLine.Append(L" ").Append(arguments);
      const int code = RunEngine(commandLine);
      if (code != -1) exitCode = code;
      DestroyWindow(window);
    }
  }
  RemoveEngine(folder, enginePath.Get());
  if (gRestartRequested && !RestartWindows()) {
    ShowSystemError(L"Setup was unable to restart the computer: ");
  }
  return exitCode;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) { return RunLoader(instance); }
