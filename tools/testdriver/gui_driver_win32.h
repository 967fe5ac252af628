// Drives the windows of a running program from outside, the way a person at
// the screen would: find a window, read and set control texts, click buttons,
// type keys, wait for a window or a process to end, take a screenshot.
// Works on windows of other processes; texts are UTF-8.
#pragma once

#include <windows.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testdriver {

// A step that cannot be carried out: no such control, a disabled button, a
// window that no longer exists, a file that cannot be written.
class GuiDriverError : public std::runtime_error {
 public:
  explicit GuiDriverError(const std::string& text) : std::runtime_error(text) {}
};

struct WindowQuery {
  std::string className;        // empty: any class; compared as Windows does, ignoring case
  std::string title;            // empty: any caption
  bool titleSubstring = false;  // title matches anywhere in the caption, not the whole of it
  DWORD processId = 0;          // 0: any process
  bool visibleOnly = true;      // a window still being built is not shown yet
};

// The first top-level window that matches, polled until timeoutMs has passed;
// nullptr when none turned up in time.
HWND FindTopWindow(const WindowQuery& query, DWORD timeoutMs);

struct ControlInfo {
  HWND hwnd;
  HWND parent;
  std::string className;
  int id;
  std::string text;
  bool visible;
  bool enabled;
};

// Every descendant control of a window, in creation order, depth first.
std::vector<ControlInfo> ListControls(HWND window);
// A descendant by control id, or by class (empty: any) and text (mnemonic
// ampersands ignored); nullptr when there is none.
HWND FindControlById(HWND window, int id);
HWND FindControl(HWND window, const std::string& className, const std::string& text);

// The window's text through WM_GETTEXT, which the system marshals across
// processes for standard controls.
std::string GetText(HWND hwnd);
// WM_SETTEXT; for an edit control it replaces the contents.
void SetText(HWND hwnd, const std::string& text);
// The message of a message box: its static control with id 0xFFFF.
std::string MessageBoxText(HWND box);

// Clicks a button the way its own mouse handling would (BM_CLICK, posted, so a
// click that opens a modal box does not block the caller). Throws when the
// button is missing, hidden or disabled. The caption may be given with or
// without its mnemonic ampersand.
void ClickButton(HWND window, const std::string& caption);
void ClickButtonById(HWND window, int id);
void ClickButtonHandle(HWND button);
// Clicks what Enter would press: the button a dialog (or a window that answers
// DM_GETDEFID like one) names as its default.
void ClickDefaultButton(HWND dialog);

// One key of a key text: a character, or a virtual key for {ENTER} and kin.
struct KeyStroke {
  wchar_t character;  // 0 for a virtual key
  WORD virtualKey;    // 0 for a character
};
// "abc{ENTER}": {ENTER} {ESC} {TAB} {BACKSPACE} (also {BS}), {{} and {}} for
// braces. Throws on an unknown or unclosed name.
std::vector<KeyStroke> ParseKeys(const std::string& keys);
// Posts the keys to one window: WM_CHAR for characters, WM_KEYDOWN/WM_KEYUP
// for virtual keys, so the target's own message loop (dialog navigation,
// default buttons) sees them as typed. Needs no focus or foreground.
void SendKeysTo(HWND hwnd, const std::string& keys);
// Injects the keys into the system's input (SendInput); they go to whatever
// window has the focus.
void SendKeysToForeground(const std::string& keys);

// True once the window is gone, false when it still exists after timeoutMs.
bool WaitWindowClosed(HWND hwnd, DWORD timeoutMs);
// The exit code once the process has ended; nullopt while it runs after timeoutMs.
std::optional<DWORD> WaitProcessExit(HANDLE process, DWORD timeoutMs);
std::optional<DWORD> WaitProcessExit(DWORD processId, DWORD timeoutMs);

// The whole (virtual) screen as a 24-bit BMP file. Returns its size in pixels.
SIZE SaveScreenshot(const std::string& path);

// "0x0001002A" and back; parsing accepts the hex digits with or without 0x.
std::string FormatHwnd(HWND hwnd);
HWND ParseHwnd(const std::string& text);  // throws on anything but a hex number

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& text);

}  // namespace testdriver
