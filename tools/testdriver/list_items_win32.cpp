// Items of list boxes, combo boxes and tree views of another process. List
// and combo box texts travel with the messages, which the system marshals for
// these standard controls; a tree view's item texts do not, so they are read
// through a buffer made in the tree's own process.
#include "tools/testdriver/gui_driver_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>

namespace testdriver {
namespace {

// Milliseconds granted to one message, not to a whole operation: reading 100 list items sends 201
// messages, and each has its own limit.
constexpr UINT kSendTimeoutMs = 5000;
// Longer item texts are cut; no list a person reads has such items.
constexpr size_t kTreeTextChars = 1024;

// Holds only for the moment of the check. A window that vanishes later makes a following Ask
// throw.
void RequireWindow(HWND hwnd) {
  if (hwnd == nullptr || !IsWindow(hwnd)) throw GuiDriverError("no window " + FormatHwnd(hwnd));
}

// The return value of SendMessageTimeoutW says whether the message was answered, and the answer
// itself arrives in result. This keeps a genuine answer of 0 apart from a hung or destroyed
// window, which throws.
LRESULT Ask(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, const char* what) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(hwnd, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result))
    throw GuiDriverError("window " + FormatHwnd(hwnd) + " does not answer " + what);
  return static_cast<LRESULT>(result);
}

bool IsComboBox(HWND hwnd) {
  wchar_t name[64];
  const int n = GetClassNameW(hwnd, name, 64);
  return n > 0 && CompareStringOrdinal(name, n, L"ComboBox", -1, TRUE) == CSTR_EQUAL;
}

// The messages of the two kinds of list; they differ only in their names.
struct ListMessages {
  UINT count, textLength, text, currentSelection, setSelection;
  // What the control returns for a bad index. For currentSelection it also means that nothing is
  // selected.
  LRESULT error;
};
// The class has to be settled before the style is read, because the same style bits mean different
// things to the two kinds: 0x0040 is LBS_HASSTRINGS for a list box but CBS_AUTOHSCROLL for a combo
// box. An owner-drawn list without strings returns its item data instead of text, so it is refused
// here for every caller, even one that wants only an index.
ListMessages MessagesOf(HWND list) {
  RequireWindow(list);
  const LONG_PTR style = GetWindowLongPtrW(list, GWL_STYLE);
  if (IsComboBox(list)) {
    if ((style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0 && (style & CBS_HASSTRINGS) == 0)
      throw GuiDriverError("combo box " + FormatHwnd(list) + " keeps no texts of its items");
    // Filled by position, so the order must match the fields of ListMessages.
    return {CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_GETCURSEL, CB_SETCURSEL, CB_ERR};
  }
  if ((style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0 && (style & LBS_HASSTRINGS) == 0)
    throw GuiDriverError("list box " + FormatHwnd(list) + " keeps no texts of its items");
  return {LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, LB_GETCURSEL, LB_SETCURSEL, LB_ERR};
}

// unique_ptr skips the deleter for a null pointer, and OpenProcess reports failure with null, so a
// failed open closes nothing.
struct HandleCloser {
  void operator()(HANDLE h) const { CloseHandle(h); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

bool Is32BitProcess(HANDLE process) {
#ifdef _WIN64
  // A 64-bit Windows runs 32-bit programs under WOW64, so there "runs under WOW64" and "is 32-bit"
  // are the same answer.
  BOOL wow64 = FALSE;
  return IsWow64Process(process, &wow64) && wow64;
#else
  BOOL wow64 = FALSE;
  // A 32-bit driver on 32-bit Windows sees only 32-bit programs.
  if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64) return true;
  return IsWow64Process(process, &wow64) && wow64;
#endif
}

// One TVITEMW with room for its text, in the tree's process.
class RemoteTreeItem {
 public:
  // If a step throws, the destructor does not run, but process_ is already a complete member and
  // closes its handle. The buffer is made last, so nothing allocated in the other process is left
  // behind.
  explicit RemoteTreeItem(HWND tree) : tree_(tree) {
    DWORD pid = 0;
    GetWindowThreadProcessId(tree, &pid);
    process_.reset(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE |
                                   PROCESS_QUERY_LIMITED_INFORMATION,
                               FALSE, pid));
    if (!process_) throw GuiDriverError("cannot open the process of tree view " + FormatHwnd(tree));
    // TVITEMW contains a handle and pointers, so its layout depends on the bitness: 40 bytes in a
    // 32-bit program, 56 in a 64-bit one. The tree would misread a structure laid out for the
    // other kind.
    if (Is32BitProcess(process_.get()) != (sizeof(void*) == 4))
      throw GuiDriverError("tree view " + FormatHwnd(tree) +
                           " is in a program of the other bitness; use the driver built for it");
    memory_ = VirtualAllocEx(process_.get(), nullptr, kSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (memory_ == nullptr) throw GuiDriverError("cannot make a buffer in the process of " + FormatHwnd(tree));
  }
  // The buffer is released while process_ is still open, since members are destroyed only after
  // this body has run.
  ~RemoteTreeItem() { VirtualFreeEx(process_.get(), memory_, 0, MEM_RELEASE); }
  RemoteTreeItem(const RemoteTreeItem&) = delete;
  RemoteTreeItem& operator=(const RemoteTreeItem&) = delete;

  // Writes a request into the tree's process, lets the tree fill it in, then copies the structure
  // and the text back. The one buffer is reused for each item, so a call overwrites what the
  // previous one left.
  std::string text(HTREEITEM item) {
    TVITEMW request{};
    request.mask = TVIF_TEXT | TVIF_HANDLE;
    request.hItem = item;
    // An address in the tree's process, just behind the structure. It must never be dereferenced
    // here, only handed to ReadProcessMemory and WriteProcessMemory.
    request.pszText = reinterpret_cast<wchar_t*>(static_cast<char*>(memory_) + sizeof(TVITEMW));
    request.cchTextMax = static_cast<int>(kTreeTextChars);
    // Ends the text area at its first character, so a tree that writes no text yields an empty
    // string and not the previous item's text.
    const wchar_t none = L'\0';
    if (!WriteProcessMemory(process_.get(), memory_, &request, sizeof request, nullptr) ||
        !WriteProcessMemory(process_.get(), request.pszText, &none, sizeof none, nullptr))
      throw GuiDriverError("cannot write to the process of tree view " + FormatHwnd(tree_));
    if (!Ask(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(memory_), "TVM_GETITEMW"))
      throw GuiDriverError("tree view " + FormatHwnd(tree_) + " has no such item");
    // The control may answer with a pointer of its own instead of filling the buffer.
    TVITEMW answer{};
    if (!ReadProcessMemory(process_.get(), memory_, &answer, sizeof answer, nullptr))
      throw GuiDriverError("cannot read from the process of tree view " + FormatHwnd(tree_));
    std::wstring text(kTreeTextChars, L'\0');
    SIZE_T got = 0;
    // A text near the end of the control's own memory may be shorter than the
    // buffer: the part that could be read is enough when it holds the end.
    ReadProcessMemory(process_.get(), answer.pszText, text.data(), kTreeTextChars * sizeof(wchar_t), &got);
    // got counts bytes and stays 0 when nothing could be read; 10 bytes make 5 characters.
    text.resize(got / sizeof(wchar_t));
    const size_t end = text.find(L'\0');
    // A missing end is accepted only when all kTreeTextChars characters were read, which means a
    // text cut at the limit. With fewer, the read broke off inside the text.
    if (end == std::wstring::npos && text.size() < kTreeTextChars)
      throw GuiDriverError("cannot read an item text of tree view " + FormatHwnd(tree_));
    if (end != std::wstring::npos) text.resize(end);
    return Narrow(text);
  }

 private:
  // One character more than the tree is told it may fill.
  static constexpr SIZE_T kSize = sizeof(TVITEMW) + (kTreeTextChars + 1) * sizeof(wchar_t);
  HWND tree_;
  UniqueHandle process_;
  void* memory_ = nullptr;
};

// The tree answers 0 when there is no such item, which becomes the nullptr that ends the callers'
// loops. Item handles belong to the tree's process and are only passed back to it.
HTREEITEM Next(HWND tree, UINT how, HTREEITEM from) {
  return reinterpret_cast<HTREEITEM>(Ask(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(from),
                                         "TVM_GETNEXTITEM"));
}

// The first child of an item, expanded first; the roots for nullptr.
HTREEITEM FirstChild(HWND tree, HTREEITEM item) {
  if (item == nullptr) return Next(tree, TVGN_ROOT, nullptr);
  // Must come before asking for the child, since the program may add the children while it handles
  // the expansion. The result is not checked: an item without children simply gives nullptr below.
  Ask(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item), "TVM_EXPAND");
  return Next(tree, TVGN_CHILD, item);
}

// Joins the first count elements for error messages: {"A", "B", "C"} with count 2 gives A\B.
std::string JoinPath(const std::vector<std::string>& path, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += (i == 0 ? "" : "\\") + path[i];
  return text;
}

// Goes down one level per element, comparing texts exactly, case included. Among siblings with
// equal texts the first is taken and the others are not tried, even if the rest of the path exists
// only below them. An empty path returns nullptr, which FirstChild takes as a request for the
// roots.
HTREEITEM FindPath(HWND tree, RemoteTreeItem& reader, const std::vector<std::string>& path) {
  HTREEITEM item = nullptr;
  for (size_t depth = 0; depth < path.size(); ++depth) {
    HTREEITEM child = FirstChild(tree, item);
    while (child != nullptr && reader.text(child) != path[depth]) child = Next(tree, TVGN_NEXT, child);
    if (child == nullptr)
      throw GuiDriverError("tree view " + FormatHwnd(tree) + " has no item \"" + JoinPath(path, depth + 1) +
                           "\"");
    item = child;
  }
  return item;
}

}  // namespace

std::vector<std::string> ListItems(HWND list) {
  const ListMessages m = MessagesOf(list);
  const LRESULT count = Ask(list, m.count, 0, 0, "its item count");
  if (count == m.error) throw GuiDriverError("window " + FormatHwnd(list) + " is no list");
  std::vector<std::string> items;
  for (LRESULT i = 0; i < count; ++i) {
    // The program keeps running between these messages and may remove items, so an index below
    // count can still fail.
    const LRESULT length = Ask(list, m.textLength, i, 0, "an item's text length");
    if (length == m.error) throw GuiDriverError("list " + FormatHwnd(list) + " lost its item " + std::to_string(i));
    // The reported length leaves out the terminating null: "abc" gives 3 and needs 4 characters.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied = Ask(list, m.text, i, reinterpret_cast<LPARAM>(text.data()), "an item's text");
    if (copied == m.error) throw GuiDriverError("list " + FormatHwnd(list) + " lost its item " + std::to_string(i));
    // The length asked for beforehand may exceed the real text, so the copied count decides:
    // length 6 with 3 copied leaves 3 characters.
    text.resize(std::min<size_t>(static_cast<size_t>(copied), static_cast<size_t>(length)));
    items.push_back(Narrow(text));
  }
  return items;
}

int SelectedListItem(HWND list) {
  const ListMessages m = MessagesOf(list);
  const LRESULT selected = Ask(list, m.currentSelection, 0, 0, "its selection");
  return selected == m.error ? -1 : static_cast<int>(selected);
}

void SelectListItem(HWND list, int index) {
  const ListMessages m = MessagesOf(list);
  const LRESULT count = Ask(list, m.count, 0, 0, "its item count");
  // Checked before sending because -1 is a valid argument to the control that clears the
  // selection. With 3 items, 0 to 2 pass.
  if (index < 0 || index >= count)
    throw GuiDriverError("list " + FormatHwnd(list) + " has no item " + std::to_string(index) + " (it has " +
                         std::to_string(count) + ")");
  if (Ask(list, m.setSelection, static_cast<WPARAM>(index), 0, "a selection") == m.error)
    throw GuiDriverError("list " + FormatHwnd(list) + " refused to select item " + std::to_string(index));
  // Selecting by message tells nobody; a click tells the parent, which is
  // what a wizard page reacts to.
  const bool combo = IsComboBox(list);
  // A list box without LBS_NOTIFY does not report clicks to its parent either.
  if (!combo && (GetWindowLongPtrW(list, GWL_STYLE) & LBS_NOTIFY) == 0) return;
  // Control id in the low word, notification code in the high word, as the control itself would
  // send it. The selection is already set, so a parent that asks for it finds the new item.
  const WPARAM command = MAKEWPARAM(GetDlgCtrlID(list), combo ? CBN_SELCHANGE : LBN_SELCHANGE);
  if (!PostMessageW(GetParent(list), WM_COMMAND, command, reinterpret_cast<LPARAM>(list)))
    throw GuiDriverError("cannot tell the parent of " + FormatHwnd(list) + " of the selection");
}

void SelectListItem(HWND list, const std::string& text) {
  const std::vector<std::string> items = ListItems(list);
  // The first of several equal texts wins. The overload by index checks the range again, as the
  // list may have changed since it was read.
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == text) return SelectListItem(list, static_cast<int>(i));
  std::string present;
  for (const std::string& item : items) present += " \"" + item + "\"";
  throw GuiDriverError("list " + FormatHwnd(list) + " has no item \"" + text + "\" (items:" +
                       (present.empty() ? " none" : present) + ")");
}

std::vector<std::string> TreeChildren(HWND tree, const std::vector<std::string>& path) {
  RequireWindow(tree);
  RemoteTreeItem reader(tree);
  std::vector<std::string> texts;
  for (HTREEITEM child = FirstChild(tree, FindPath(tree, reader, path)); child != nullptr;
       child = Next(tree, TVGN_NEXT, child))
    texts.push_back(reader.text(child));
  return texts;
}

std::vector<std::string> SelectedTreePath(HWND tree) {
  RequireWindow(tree);
  RemoteTreeItem reader(tree);
  std::vector<std::string> path;
  // Climbs from the selected item to its root; inserting at the front puts the root first.
  for (HTREEITEM item = Next(tree, TVGN_CARET, nullptr); item != nullptr; item = Next(tree, TVGN_PARENT, item))
    path.insert(path.begin(), reader.text(item));
  return path;
}

void SelectTreeItem(HWND tree, const std::vector<std::string>& path) {
  RequireWindow(tree);
  // FindPath would return nullptr for an empty path, and selecting that would clear the tree's
  // selection.
  if (path.empty()) throw GuiDriverError("no tree item named to select");
  RemoteTreeItem reader(tree);
  HTREEITEM item = FindPath(tree, reader, path);
  if (!Ask(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item), "TVM_SELECTITEM"))
    throw GuiDriverError("tree view " + FormatHwnd(tree) + " refused to select \"" + JoinPath(path, path.size()) +
                         "\"");
}

CheckListItem ReadCheckListItem(HWND list, int index) {
  RequireWindow(list);
  // Windows gives every process that registers this name the same message number for the session,
  // so one registration per run is enough.
  static const UINT query = RegisterWindowMessageW(kCheckListItemQueryName);
  if (query == 0) throw GuiDriverError("cannot register the check-list item query");
  // A negative index would turn into a huge unsigned WPARAM.
  if (index < 0) throw GuiDriverError("no check-list item " + std::to_string(index));
  // The whole state comes back packed in the message result, so no buffer in the other process is
  // needed, unlike for tree items.
  const LRESULT answer = Ask(list, query, static_cast<WPARAM>(index), 0, "the check-list item query");
  const std::optional<CheckListItem> item = DecodeCheckListItem(static_cast<std::uintptr_t>(answer));
  if (!item)
    throw GuiDriverError("window " + FormatHwnd(list) + " has no check-list item " + std::to_string(index) +
                         " (or does not answer the check-list item query)");
  return *item;
}

}  // namespace testdriver
