// Message dispatching while the engine waits, and the window disabling that
// keeps the user from starting something else meanwhile.
#include "setup/foundation/task_windows_win32.h"

void ProcessMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Someone asked the program to end; the main loop must see it too.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

DWORD WaitDispatchingMessages(HANDLE object) {
  for (;;) {
    const DWORD result = MsgWaitForMultipleObjects(1, &object, FALSE, INFINITE, QS_ALLINPUT);
    if (result == WAIT_OBJECT_0 + 1) {
      ProcessMessages();
      continue;
    }
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0) return result;
    return WAIT_FAILED;
  }
}

namespace {
BOOL CALLBACK DisableWindow(HWND window, LPARAM param) {
  if (IsWindowVisible(window) && IsWindowEnabled(window)) {
    EnableWindow(window, FALSE);
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  }
  return TRUE;
}
}  // namespace

TTaskWindowsDisabled::TTaskWindowsDisabled() {
  EnumThreadWindows(GetCurrentThreadId(), DisableWindow, reinterpret_cast<LPARAM>(&disabled_));
}

TTaskWindowsDisabled::~TTaskWindowsDisabled() {
  // In reverse, so the window that was active last gets the focus back last.
  for (auto it = disabled_.rbegin(); it != disabled_.rend(); ++it) {
    if (IsWindow(*it)) EnableWindow(*it, TRUE);
  }
}

// 32514: IDC_WAIT, spelled out because this file is not built for UNICODE.
TWaitCursor::TWaitCursor() : previous_(SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32514)))) {}

TWaitCursor::~TWaitCursor() { SetCursor(previous_); }
