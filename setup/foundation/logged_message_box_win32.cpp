// The system's message box for LoggedMessageBox.
#include <windows.h>

#include "setup/foundation/application_window_win32.h"
#include "setup/foundation/logged_message_box.h"

int PlatformShowMessageBox(const std::u16string& text, const std::u16string& caption, uint32_t type) {
  // The box belongs to the window the user is working with, as long as that is
  // one of ours: owning another program's window would tie our input to it.
  HWND owner = GetForegroundWindow();
  DWORD ownerProcess = 0;
  if (owner) GetWindowThreadProcessId(owner, &ownerProcess);
  if (ownerProcess != GetCurrentProcessId()) owner = ApplicationWindow();
  // No caption (messages not loaded yet) gives the system's own "Error".
  const wchar_t* captionText = caption.empty() ? nullptr : reinterpret_cast<const wchar_t*>(caption.c_str());
  return MessageBoxW(owner, reinterpret_cast<const wchar_t*>(text.c_str()), captionText, type);
}
