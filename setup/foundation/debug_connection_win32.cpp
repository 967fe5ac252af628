// The debugger connection over window messages. The messages go out with
// SendMessage, so the debugger sees each log line before the engine moves on.
#include "setup/foundation/debug_connection_win32.h"

#include <windows.h>

#include <string_view>

#include "setup/foundation/log_file.h"

namespace {

constexpr wchar_t kClassName[] = L"ZelkSetupDebugClient";
HWND g_ownWindow = nullptr;
HWND g_debugger = nullptr;
DebuggerMessageHandler g_handler = nullptr;

HWND ToWindow(uint32_t number) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(number)); }

void SendLogLine(std::string_view text) {
  if (!g_debugger) return;
  COPYDATASTRUCT data{};
  data.dwData = kDebuggerLogLineData;
  data.cbData = static_cast<DWORD>(text.size());
  data.lpData = const_cast<char*>(text.data());
  SendMessageW(g_debugger, WM_COPYDATA, reinterpret_cast<WPARAM>(g_ownWindow), reinterpret_cast<LPARAM>(&data));
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  intptr_t result = 0;
  if (g_handler && g_handler(window, message, wParam, lParam, &result)) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

void SetDebuggerMessageHandler(DebuggerMessageHandler handler) { g_handler = handler; }

void ConnectDebugger(uint32_t debuggerWindow, bool uninstaller) {
  if (g_ownWindow) return;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kClassName;
  RegisterClassW(&windowClass);
  g_ownWindow = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  if (!g_ownWindow) return;
  g_debugger = ToWindow(debuggerWindow);
  SendMessageW(g_debugger, kDebuggerHello, reinterpret_cast<WPARAM>(g_ownWindow), uninstaller ? 1 : 0);
  SetLogDebuggerSink(SendLogLine);
}

void DisconnectDebugger() {
  if (!g_ownWindow) return;
  SetLogDebuggerSink({});
  SendMessageW(g_debugger, kDebuggerGoodbye, 0, 0);
  DestroyWindow(g_ownWindow);
  g_ownWindow = nullptr;
  g_debugger = nullptr;
}

bool DebuggerConnected() { return g_ownWindow != nullptr; }
