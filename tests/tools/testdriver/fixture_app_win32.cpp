// A small window program for the GUI driver's tests: an edit, a default
// button that greets in a message box (OK ends the program with exit code 3,
// Cancel keeps it open), a Quit button (exit code 4), a disabled button and a
// hidden label. "--title T" sets the caption so parallel tests find their own
// window; "--topmost" keeps it above others for screenshot checks.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

constexpr wchar_t kClassName[] = L"ZelkFixtureWindow";
constexpr int kEditId = 101;
constexpr int kGreetId = 102;
constexpr int kQuitId = 103;
constexpr int kDisabledId = 104;
constexpr int kHiddenId = 105;
constexpr int kGreetExitCode = 3;
constexpr int kQuitExitCode = 4;
// The tests look for this colour in a screenshot.
constexpr COLORREF kBackground = RGB(0x20, 0xA0, 0x60);

std::wstring title = L"Zelk Fixture";
int exitCode = 0;

HWND AddControl(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id, int x, int y, int w,
                int h) {
  return CreateWindowExW(cls == std::wstring(L"Edit") ? WS_EX_CLIENTEDGE : 0, cls, text, WS_CHILD | style, x, y,
                         w, h, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleW(nullptr), nullptr);
}

void Greet(HWND window) {
  wchar_t name[256] = {};
  GetDlgItemTextW(window, kEditId, name, 256);
  const std::wstring text = std::wstring(L"Hello, ") + name + L"!";
  const std::wstring caption = title + L" - Greeting";
  if (MessageBoxW(window, text.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONINFORMATION) == IDOK) {
    exitCode = kGreetExitCode;
    DestroyWindow(window);
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      AddControl(window, L"Edit", L"hello", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, kEditId, 10, 10, 220, 24);
      AddControl(window, L"Button", L"&Greet", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, kGreetId, 10, 44, 90,
                 28);
      AddControl(window, L"Button", L"&Quit", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, kQuitId, 110, 44, 90, 28);
      AddControl(window, L"Button", L"Disabled", WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON, kDisabledId, 210, 44,
                 90, 28);
      AddControl(window, L"Static", L"hidden", 0, kHiddenId, 10, 80, 90, 20);
      return 0;
    case DM_GETDEFID:  // what Enter presses, asked by IsDialogMessage
      return MAKELRESULT(kGreetId, DC_HASDEFID);
    case WM_COMMAND:
      if (LOWORD(wParam) == kGreetId && HIWORD(wParam) == BN_CLICKED) Greet(window);
      if (LOWORD(wParam) == kQuitId && HIWORD(wParam) == BN_CLICKED) {
        exitCode = kQuitExitCode;
        DestroyWindow(window);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(exitCode);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  bool topmost = false;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; argv != nullptr && i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--title" && i + 1 < argc) title = argv[++i];
    else if (arg == L"--topmost") topmost = true;
  }
  if (argv != nullptr) LocalFree(argv);

  WNDCLASSW cls{};
  cls.lpfnWndProc = WindowProc;
  cls.hInstance = instance;
  cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
  cls.hbrBackground = CreateSolidBrush(kBackground);
  cls.lpszClassName = kClassName;
  if (!RegisterClassW(&cls)) return 10;
  HWND window = CreateWindowExW(topmost ? WS_EX_TOPMOST : 0, kClassName, title.c_str(),
                                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 40, 40, 400, 220, nullptr, nullptr,
                                instance, nullptr);
  if (window == nullptr) return 11;
  ShowWindow(window, show == SW_HIDE ? SW_SHOWNORMAL : show);
  UpdateWindow(window);
  SetFocus(GetDlgItem(window, kEditId));  // as a dialog starts, typing goes to the edit
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Gives the window a dialog's keyboard: Tab moves on, Enter presses Greet.
    if (IsDialogMessageW(window, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
