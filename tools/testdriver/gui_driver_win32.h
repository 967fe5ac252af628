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

#include "tools/testdriver/check_list_item_query.h"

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

// One key of a key text: a character, or a virtual key for {ENTER} and kin,
// either of them possibly with Alt held.
struct KeyStroke {
  wchar_t character;  // 0 for a virtual key
  WORD virtualKey;    // 0 for a character
  bool alt = false;
};
// "abc{ENTER}": {ENTER} {ESC} {TAB} {BACKSPACE} (also {BS}), {UP} {DOWN}
// {LEFT} {RIGHT} {HOME} {END} {SPACE} as keys, {{} and {}} for braces.
// {ALT} holds Alt down for the one key after it: "{ALT}n" is the accelerator
// of "&Next", "{ALT}{DOWN}" opens a drop-down list. A "%" is an ordinary
// character. Throws on an unknown or unclosed name and on an {ALT} with no key
// after it.
std::vector<KeyStroke> ParseKeys(const std::string& keys);
// Posts the keys to one window: WM_CHAR for characters, WM_KEYDOWN/WM_KEYUP
// for virtual keys and WM_SYSKEYDOWN/WM_SYSKEYUP for keys with Alt, so the
// target's own message loop (dialog navigation, default buttons, mnemonics)
// sees them as typed. Needs no focus or foreground. Characters are sent and
// named keys posted, so "a{SPACE}b" may reach an edit as "ab ": a blank in a
// text is typed as " "; {SPACE} is for buttons and check lists.
void SendKeysTo(HWND hwnd, const std::string& keys);
// Injects the keys into the system's input (SendInput); they go to whatever
// window has the focus.
void SendKeysToForeground(const std::string& keys);

// Items of a list box or a combo box (single selection), by index from 0.
// Owner-drawn lists are read when they keep their strings (LBS_HASSTRINGS,
// CBS_HASSTRINGS); one that does not is refused. A window of a class of its
// own is taken for a list box, so a check list made from one is read too;
// a window that is no list at all then reads as an empty list.
std::vector<std::string> ListItems(HWND list);
// The selected item's index, -1 when none is.
int SelectedListItem(HWND list);
// Selects an item as a click on it would: the selection moves and the parent
// is told (LBN_SELCHANGE for a list box with LBS_NOTIFY, CBN_SELCHANGE for a
// combo box), posted like a button click. By index, or by the whole text;
// throws when there is no such item.
void SelectListItem(HWND list, int index);
void SelectListItem(HWND list, const std::string& text);

// Items of a tree view by their path of texts from a root. The tree's items
// are read in its own process, so the driver and the program must both be
// 32-bit or both 64-bit (a mismatch is refused).
// The texts of the children of the item at path (empty path: the roots).
// The item is expanded first, so a tree that fills a branch only when it
// opens (the folder trees) shows it.
std::vector<std::string> TreeChildren(HWND tree, const std::vector<std::string>& path);
// The selected item's path; empty when no item is selected.
std::vector<std::string> SelectedTreePath(HWND tree);
// Expands the path element by element and selects its last item, which the
// tree announces to its parent as a user's choice (TVN_SELCHANGED). Unlike a
// click, this waits until the parent has handled the change, so a parent that
// opens a modal box on it makes the call fail after its timeout. Throws
// naming the first element that is not there.
void SelectTreeItem(HWND tree, const std::vector<std::string>& path);

// The state of item index of a check list that answers the check-list item
// query (check_list_item_query.h says how a list answers it). Throws when
// the list has no such item or does not answer the query.
CheckListItem ReadCheckListItem(HWND list, int index);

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
