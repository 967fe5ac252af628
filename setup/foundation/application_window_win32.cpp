// The hidden application window. Answering WM_QUERYENDSESSION with 0 keeps
// Windows from ending the session under a half-done installation or uninstall.
#include "setup/foundation/application_window_win32.h"

namespace {

constexpr wchar_t kClassName[] = L"ZelkSetupApplication";
HWND g_window = nullptr;

LRESULT CALLBACK ApplicationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_QUERYENDSESSION) return kQueryEndSessionAnswer;
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HWND CreateApplicationWindow() {
  if (g_window) return g_window;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = ApplicationWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  windowClass.lpszClassName = kClassName;
  RegisterClassW(&windowClass);
  // A zero-size popup with a caption: it has a taskbar button when shown but
  // nothing to see on the desktop.
  int x = GetSystemMetrics(SM_CXSCREEN) / 2;
  int y = GetSystemMetrics(SM_CYSCREEN) / 2;
  g_window = CreateWindowExW(0, kClassName, L"", WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                             x, y, 0, 0, nullptr, nullptr, instance, nullptr);
  return g_window;
}

HWND ApplicationWindow() { return g_window; }

void SetApplicationTitle(const std::u16string& title) {
  if (g_window) SetWindowTextW(g_window, reinterpret_cast<const wchar_t*>(title.c_str()));
}

void ShowApplicationWindow() {
  if (g_window) ShowWindow(g_window, SW_SHOWNOACTIVATE);
}

void HideApplicationWindow() {
  if (g_window) ShowWindow(g_window, SW_HIDE);
}

void DestroyApplicationWindow() {
  if (g_window) {
    DestroyWindow(g_window);
    g_window = nullptr;
  }
}
