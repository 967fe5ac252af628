// A small window program for the GUI driver's tests: an edit, a default
// button that greets in a message box (OK ends the program with exit code 3,
// Cancel keeps it open), a Quit button (exit code 4), a disabled button and a
// hidden label. "--title T" sets the caption so parallel tests find their own
// window; "--topmost" keeps it above others for screenshot checks. "--lists"
// adds a list box, a drop-down combo box, a tree view whose "Accessories"
// branch is filled only when it opens, and an owner-drawn check list that
// answers the driver's check-list item query (Space toggles its check boxes);
// a label names what the user last chose in them.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "tools/testdriver/check_list_item_query.h"

namespace {

constexpr wchar_t kClassName[] = L"ZelkFixtureWindow";
// Control ids, passed as the child's menu handle and returned in WM_COMMAND, WM_NOTIFY and
// WM_DRAWITEM. They must differ from each other and stay clear of IDOK (1) and IDCANCEL (2), which
// IsDialogMessage sends by itself for some keys.
constexpr int kEditId = 101;
constexpr int kGreetId = 102;
constexpr int kQuitId = 103;
constexpr int kDisabledId = 104;
constexpr int kHiddenId = 105;
constexpr int kListId = 106;
constexpr int kComboId = 107;
constexpr int kTreeId = 108;
constexpr int kCheckListId = 109;
constexpr int kChoiceId = 110;
// Kept apart from 0, a window closed by its caption button, and from 10 and 11, which WinMain
// returns when the window cannot be made.
constexpr int kGreetExitCode = 3;
constexpr int kQuitExitCode = 4;
// The tests look for this colour in a screenshot.
constexpr COLORREF kBackground = RGB(0x20, 0xA0, 0x60);

// Also the start of the greeting box's caption, so a test that sets its own title can find its own
// box too.
std::wstring title = L"Zelk Fixture";
// Must be set before DestroyWindow, because WM_DESTROY is handled inside that call and posts this
// value.
int exitCode = 0;
// Read in WM_CREATE, so the command line has to be parsed before the window is created.
bool withLists = false;

using testdriver::CheckListItem;
using testdriver::CheckListItemCheck;
using testdriver::CheckListItemKind;
// An entry's position in `checkList` is also its index in the list box; drawing, the query and the
// Space key all rely on the two matching.
struct CheckListEntry {
  const wchar_t* caption;
  CheckListItem item;
};
std::vector<CheckListEntry> checkList = {
    {L"Program files", {CheckListItemKind::CheckBox, CheckListItemCheck::Checked, true}},
    {L"Help", {CheckListItemKind::CheckBox, CheckListItemCheck::Grayed, true}},
    {L"Extras", {CheckListItemKind::Group, CheckListItemCheck::Unchecked, true}},
    {L"Full", {CheckListItemKind::RadioButton, CheckListItemCheck::Checked, true}},
    {L"Compact", {CheckListItemKind::RadioButton, CheckListItemCheck::Unchecked, false}},
};
// Set by AddLists and compared in OnNotify to recognise the one branch that is filled on opening.
HTREEITEM lazyBranch = nullptr;
// The list box's own procedure, to which CheckListProc passes whatever it does not handle.
WNDPROC listBoxProc = nullptr;

// Adds WS_CHILD but not WS_VISIBLE, so a control shows only if its caller asks for it. The class
// name is compared as a string, not as a pointer, and only the edit gets the sunken border.
HWND AddControl(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id, int x, int y, int w,
                int h) {
  return CreateWindowExW(cls == std::wstring(L"Edit") ? WS_EX_CLIENTEDGE : 0, cls, text, WS_CHILD | style, x, y,
                         w, h, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleW(nullptr), nullptr);
}

// MessageBoxW runs its own message loop and returns once the box is answered; until then the main
// window is disabled. The name is cut to 255 characters plus the terminator. With the edit's first
// text the box says "Hello, hello!".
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

// The label exists only with "--lists", as do the controls whose notifications lead here.
void ShowChoice(HWND window, const std::wstring& choice) { SetDlgItemTextW(window, kChoiceId, choice.c_str()); }

// List and combo boxes use messages of the same shape, so one function serves both. `index` must
// be an existing item. For "Pears" the length is 5, the buffer gets 6 for the terminator that the
// control writes, and the returned count cuts it back to 5.
std::wstring ListText(HWND list, UINT lengthMessage, UINT textMessage, LRESULT index) {
  std::wstring text(static_cast<size_t>(SendMessageW(list, lengthMessage, index, 0)) + 1, L'\0');
  text.resize(static_cast<size_t>(SendMessageW(list, textMessage, index, reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

std::wstring TreeText(HWND tree, HTREEITEM item) {
  wchar_t text[256] = {};
  TVITEMW request{};
  // TVIF_HANDLE makes the control use hItem to choose the item; TVIF_TEXT asks for its caption.
  request.mask = TVIF_TEXT | TVIF_HANDLE;
  request.hItem = item;
  request.pszText = text;
  request.cchTextMax = 256;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&request));
  return text;
}

// `hasChildren` shows the expand button even when no child has been added. A branch that is filled
// later needs it, as without the button the user could not open it.
HTREEITEM AddTreeItem(HWND tree, HTREEITEM parent, const wchar_t* text, bool hasChildren = false) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_CHILDREN;
  // The structure's text field is not const because it also serves for reading; inserting only
  // copies from it.
  insert.item.pszText = const_cast<wchar_t*>(text);
  insert.item.cChildren = hasChildren ? 1 : 0;
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

// The check list as the wizard's would be seen from outside: it answers the
// query, and Space toggles the selected check box.
LRESULT CALLBACK CheckListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  // Windows gives every program that registers this name the same message number, so the driver
  // can send the query from its own process. The number is known only at run time, hence an `if`
  // and not a `case`.
  static const UINT query = RegisterWindowMessageW(testdriver::kCheckListItemQueryName);
  if (message == query)
    return wParam < checkList.size()
               ? static_cast<LRESULT>(testdriver::EncodeCheckListItem(checkList[wParam].item))
               : 0;
  if (message == WM_KEYDOWN && wParam == VK_SPACE) {
    const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    // With nothing selected the list box answers LB_ERR, which is -1, so the sign is checked
    // before the cast to an unsigned index.
    if (selected >= 0 && static_cast<size_t>(selected) < checkList.size()) {
      CheckListItem& item = checkList[selected].item;
      // Groups, radio buttons and disabled items ignore Space. A grayed box such as "Help" becomes
      // checked first, then alternates between unchecked and checked.
      if (item.kind == CheckListItemKind::CheckBox && item.enabled)
        item.check = item.check == CheckListItemCheck::Checked ? CheckListItemCheck::Unchecked
                                                               : CheckListItemCheck::Checked;
      // The check state lives in `checkList`, unknown to the list box, so it has to be told to
      // repaint.
      InvalidateRect(list, nullptr, TRUE);
    }
    return 0;
  }
  // Selection, arrow keys, scrolling and text queries still come from the standard list box.
  return CallWindowProcW(listBoxProc, list, message, wParam, lParam);
}

void AddLists(HWND window) {
  // LBS_NOTIFY is what makes the list box send LBN_SELCHANGE, from which the choice label is
  // updated.
  HWND list = AddControl(window, L"ListBox", L"", WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY,
                         kListId, 10, 110, 120, 80);
  for (const wchar_t* fruit : {L"Apples", L"Pears", L"Plums"})
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(fruit));
  // The height of 120 includes the opened drop-down list, not just the closed box.
  HWND combo = AddControl(window, L"ComboBox", L"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                          kComboId, 140, 110, 200, 120);
  for (const wchar_t* type : {L"Full installation", L"Compact installation", L"Custom installation"})
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(type));
  // Selecting by message sends no CBN_SELCHANGE, so the choice label still starts as "none".
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  HWND tree = AddControl(window, WC_TREEVIEWW, L"",
                         WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                             TVS_SHOWSELALWAYS,
                         kTreeId, 10, 200, 160, 120);
  HTREEITEM programs = AddTreeItem(tree, TVI_ROOT, L"Programs", true);
  // Added with an expand button but no children; OnNotify adds them when it opens.
  lazyBranch = AddTreeItem(tree, programs, L"Accessories", true);
  AddTreeItem(tree, programs, L"Games");
  AddTreeItem(tree, TVI_ROOT, L"Startup");
  // LBS_HASSTRINGS makes the owner-drawn list keep its captions, so they can still be read from it
  // as text.
  HWND checks = AddControl(window, L"ListBox", L"",
                           WS_VISIBLE | WS_BORDER | WS_TABSTOP | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
                           kCheckListId, 180, 200, 160, 100);
  // Added in vector order to a list without LBS_SORT, which keeps the list box indexes equal to
  // those of `checkList`.
  for (const CheckListEntry& entry : checkList)
    SendMessageW(checks, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.caption));
  // Replaces the procedure of this one control only; the fruit list keeps the standard one.
  listBoxProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(checks, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CheckListProc)));
  AddControl(window, L"Static", L"none", WS_VISIBLE, kChoiceId, 10, 330, 330, 20);
}

void DrawCheckListItem(const DRAWITEMSTRUCT& draw) {
  // An empty list box asks for item -1 to have its focus drawn, and that has no entry.
  if (draw.itemID == static_cast<UINT>(-1) || draw.itemID >= checkList.size()) return;
  const CheckListItem& item = checkList[draw.itemID].item;
  const bool selected = (draw.itemState & ODS_SELECTED) != 0;
  FillRect(draw.hDC, &draw.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(draw.hDC, TRANSPARENT);
  // Disabled comes before selected, so a disabled item stays gray even on the highlight colour.
  const int textColour = !item.enabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
  SetTextColor(draw.hDC, GetSysColor(textColour));
  const wchar_t* mark = L"";
  if (item.kind != CheckListItemKind::Group)
    mark = item.check == CheckListItemCheck::Checked  ? L"[x] "
           : item.check == CheckListItemCheck::Grayed ? L"[-] "
                                                      : L"[ ] ";
  // Gives "[x] Program files" and "[-] Help", while the group "Extras" has no mark.
  const std::wstring text = std::wstring(mark) + checkList[draw.itemID].caption;
  // A copy, as DrawTextW takes a rectangle it may change and `draw` is const.
  RECT r = draw.rcItem;
  DrawTextW(draw.hDC, text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// Handles the tree view's notifications only. NMHDR is the first member of NMTREEVIEWW, which is
// what both codes handled here carry, so the header can be cast to it.
void OnNotify(HWND window, const NMHDR& header) {
  if (header.idFrom != kTreeId) return;
  if (header.code == TVN_ITEMEXPANDINGW) {
    const auto& change = reinterpret_cast<const NMTREEVIEWW&>(header);
    // The notification comes before the branch opens, so the items added here are there when it is
    // shown. It comes again on closing and on each later opening; the check for a first child
    // keeps the items from being added twice.
    if (change.itemNew.hItem == lazyBranch && TreeView_GetChild(header.hwndFrom, lazyBranch) == nullptr) {
      AddTreeItem(header.hwndFrom, lazyBranch, L"Notepad");
      AddTreeItem(header.hwndFrom, lazyBranch, L"Paint");
    }
  } else if (header.code == TVN_SELCHANGEDW) {
    const auto& change = reinterpret_cast<const NMTREEVIEWW&>(header);
    ShowChoice(window, L"tree: " + TreeText(header.hwndFrom, change.itemNew.hItem));
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Sent from within CreateWindowExW, so the controls exist by the time WinMain gets its window
    // handle. The order of creation is also the order in which Tab moves through them.
    case WM_CREATE:
      AddControl(window, L"Edit", L"hello", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, kEditId, 10, 10, 220, 24);
      AddControl(window, L"Button", L"&Greet", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, kGreetId, 10, 44, 90,
                 28);
      AddControl(window, L"Button", L"&Quit", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, kQuitId, 110, 44, 90, 28);
      AddControl(window, L"Button", L"Disabled", WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON, kDisabledId, 210, 44,
                 90, 28);
      // Without WS_VISIBLE the label exists and can be found by its id but is not shown.
      AddControl(window, L"Static", L"hidden", 0, kHiddenId, 10, 80, 90, 20);
      if (withLists) AddLists(window);
      return 0;
    // An owner-drawn control sends its drawing requests to its parent.
    case WM_DRAWITEM:
      if (wParam == kCheckListId) DrawCheckListItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_NOTIFY:
      OnNotify(window, *reinterpret_cast<const NMHDR*>(lParam));
      // For TVN_ITEMEXPANDING, 0 lets the branch open; TRUE would keep it shut.
      return 0;
    case DM_GETDEFID:  // what Enter presses, asked by IsDialogMessage
      // The low word is the button's id; DC_HASDEFID in the high word says that there is one.
      return MAKELRESULT(kGreetId, DC_HASDEFID);
    case WM_COMMAND:
      if (LOWORD(wParam) == kGreetId && HIWORD(wParam) == BN_CLICKED) Greet(window);
      if (LOWORD(wParam) == kListId && HIWORD(wParam) == LBN_SELCHANGE) {
        // For a control's notification lParam is the control's window handle.
        HWND list = reinterpret_cast<HWND>(lParam);
        ShowChoice(window,
                   L"list: " + ListText(list, LB_GETTEXTLEN, LB_GETTEXT, SendMessageW(list, LB_GETCURSEL, 0, 0)));
      }
      if (LOWORD(wParam) == kComboId && HIWORD(wParam) == CBN_SELCHANGE) {
        HWND combo = reinterpret_cast<HWND>(lParam);
        ShowChoice(window, L"combo: " + ListText(combo, CB_GETLBTEXTLEN, CB_GETLBTEXT,
                                                 SendMessageW(combo, CB_GETCURSEL, 0, 0)));
      }
      if (LOWORD(wParam) == kQuitId && HIWORD(wParam) == BN_CLICKED) {
        exitCode = kQuitExitCode;
        DestroyWindow(window);
      }
      return 0;
    case WM_DESTROY:
      // Every way of closing ends here: OK in the greeting, Quit, or the caption's close button,
      // which leaves the code at 0.
      PostQuitMessage(exitCode);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  bool topmost = false;
  int argc = 0;
  // WinMain's own argument is not wide text, so the full command line is split again to keep any
  // title intact. The first element is the program, so the loop starts at 1.
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; argv != nullptr && i < argc; ++i) {
    const std::wstring arg = argv[i];
    // A "--title" without a value after it is ignored. The text is copied into `title`, so freeing
    // `argv` below does not affect it.
    if (arg == L"--title" && i + 1 < argc) title = argv[++i];
    else if (arg == L"--topmost") topmost = true;
    else if (arg == L"--lists") withLists = true;
  }
  if (argv != nullptr) LocalFree(argv);
  // Registers the tree view's window class, without which AddLists could not create the tree; it
  // must happen before the window is created.
  if (withLists) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&controls);
  }

  WNDCLASSW cls{};
  cls.lpfnWndProc = WindowProc;
  cls.hInstance = instance;
  cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
  cls.hbrBackground = CreateSolidBrush(kBackground);
  cls.lpszClassName = kClassName;
  if (!RegisterClassW(&cls)) return 10;
  // The taller window makes room for the lists and the choice label, which ends at 350.
  HWND window = CreateWindowExW(topmost ? WS_EX_TOPMOST : 0, kClassName, title.c_str(),
                                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 40, 40, 400, withLists ? 400 : 220, nullptr,
                                nullptr, instance, nullptr);
  if (window == nullptr) return 11;
  // A launcher may ask for a hidden start; the window is shown all the same, as tests need to see
  // and click it.
  ShowWindow(window, show == SW_HIDE ? SW_SHOWNORMAL : show);
  UpdateWindow(window);
  SetFocus(GetDlgItem(window, kEditId));  // as a dialog starts, typing goes to the edit
  MSG msg;
  // GetMessageW returns 0 for WM_QUIT and -1 for an error; `> 0` ends the loop on both.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Gives the window a dialog's keyboard: Tab moves on, Enter presses Greet.
    if (IsDialogMessageW(window, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // WM_QUIT carries the value given to PostQuitMessage, which becomes the process's exit code.
  return static_cast<int>(msg.wParam);
}
