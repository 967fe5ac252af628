// testdriver.exe: the GUI driver's operations as commands for scripts. Exit
// code 0 on success, 1 when the step failed (the reason on stderr), 2 on bad
// usage. Output is UTF-8 with bare LF line ends, so shell scripts can use it
// as it is.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/testdriver/gui_driver_win32.h"

using namespace testdriver;

namespace {

const char kUsage[] =
    "usage: testdriver COMMAND ...\n"
    "  find [--class C] [--title T | --title-contains T] [--pid N] [--hidden] [--timeout MS]\n"
    "                          print the first matching top-level window\n"
    "  controls HWND           list child controls: hwnd, id, class, visible, enabled, text\n"
    "  text HWND               print a window's text\n"
    "  msgbox HWND             print a message box's message\n"
    "  click HWND CAPTION|#ID|--default  click a button\n"
    "  keys HWND|--foreground TEXT   type TEXT; {ENTER} {ESC} {TAB} {BS} {UP} {DOWN} {LEFT}\n"
    "                          {RIGHT} {HOME} {END} {SPACE} {{} {}}; {ALT}x is Alt with the next key\n"
    "  settext HWND TEXT       replace a window's text\n"
    "  items HWND [PATH]       list a list or combo box's items, or a tree's children of\n"
    "                          PATH (A\\B, items separated by backslashes; none: the roots)\n"
    "  selected HWND           print a list or combo box's selected INDEX<tab>TEXT,\n"
    "                          or a tree's selected PATH\n"
    "  select HWND TEXT|#INDEX|PATH  select an item as a click would\n"
    "  checkitem HWND INDEX    print a check-list item: kind, check, enabled or disabled\n"
    "  waitclose HWND [--timeout MS]  wait until the window is gone\n"
    "  waitexit PID [--timeout MS]    wait for a process, print its exit code\n"
    "  screenshot FILE.bmp     save the screen\n";

struct UsageError {
  std::string text;
};

void Print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

unsigned long ParseNumber(const std::string& text, const char* what) {
  if (text.empty()) throw UsageError{std::string("empty ") + what};
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 0);
  if (*end != '\0' || text[0] == '-') throw UsageError{std::string("bad ") + what + ": " + text};
  return value;
}

// Line breaks and tabs would split the listing's lines and columns.
std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
  return out;
}

class Args {
 public:
  explicit Args(std::vector<std::string> args) : args_(std::move(args)) {}
  bool empty() const { return pos_ >= args_.size(); }
  std::string next(const char* what) {
    if (empty()) throw UsageError{std::string("missing ") + what};
    return args_[pos_++];
  }
  void end() const {
    if (!empty()) throw UsageError{"unexpected argument: " + args_[pos_]};
  }
  // Reads "--timeout MS" style options until the arguments end.
  DWORD timeoutOption(DWORD fallback) {
    DWORD timeout = fallback;
    while (!empty()) {
      const std::string option = next("option");
      if (option != "--timeout") throw UsageError{"unknown option: " + option};
      timeout = ParseNumber(next("timeout"), "timeout");
    }
    return timeout;
  }

 private:
  std::vector<std::string> args_;
  size_t pos_ = 0;
};

HWND WindowArg(Args& args) {
  const std::string text = args.next("window handle");
  try {
    return ParseHwnd(text);
  } catch (const GuiDriverError& e) {
    throw UsageError{e.what()};
  }
}

int Find(Args& args) {
  WindowQuery query;
  DWORD timeout = 5000;
  while (!args.empty()) {
    const std::string option = args.next("option");
    if (option == "--class") {
      query.className = args.next("class name");
    } else if (option == "--title") {
      query.title = args.next("title");
      query.titleSubstring = false;
    } else if (option == "--title-contains") {
      query.title = args.next("title");
      query.titleSubstring = true;
    } else if (option == "--pid") {
      query.processId = ParseNumber(args.next("process id"), "process id");
    } else if (option == "--hidden") {
      query.visibleOnly = false;
    } else if (option == "--timeout") {
      timeout = ParseNumber(args.next("timeout"), "timeout");
    } else {
      throw UsageError{"unknown option: " + option};
    }
  }
  if (query.className.empty() && query.title.empty() && query.processId == 0)
    throw UsageError{"find needs --class, --title or --pid"};
  HWND found = FindTopWindow(query, timeout);
  if (found == nullptr) {
    std::fprintf(stderr, "testdriver: no window with class \"%s\" and title \"%s\" within %lu ms\n",
                 query.className.c_str(), query.title.c_str(), static_cast<unsigned long>(timeout));
    return 1;
  }
  Print(FormatHwnd(found));
  return 0;
}

bool IsTreeView(HWND hwnd) {
  wchar_t name[64];
  const int n = GetClassNameW(hwnd, name, 64);
  return n > 0 && CompareStringOrdinal(name, n, WC_TREEVIEWW, -1, TRUE) == CSTR_EQUAL;
}

// "Programs\Accessories": folder and item names hold no backslash.
std::vector<std::string> SplitPath(const std::string& text) {
  std::vector<std::string> path;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\\', start);
    path.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (const std::string& name : path)
    if (name.empty()) throw UsageError{"empty item name in path: " + text};
  return path;
}

std::string JoinPath(const std::vector<std::string>& path) {
  std::string text;
  for (const std::string& name : path) text += (text.empty() ? "" : "\\") + name;
  return text;
}

const char* KindName(CheckListItemKind kind) {
  switch (kind) {
    case CheckListItemKind::Group: return "group";
    case CheckListItemKind::CheckBox: return "checkbox";
    case CheckListItemKind::RadioButton: return "radio";
  }
  return "?";
}

const char* CheckName(CheckListItemCheck check) {
  switch (check) {
    case CheckListItemCheck::Unchecked: return "unchecked";
    case CheckListItemCheck::Checked: return "checked";
    case CheckListItemCheck::Grayed: return "grayed";
  }
  return "?";
}

int Items(Args& args) {
  HWND window = WindowArg(args);
  const bool tree = IsTreeView(window);
  std::vector<std::string> path;
  if (!args.empty()) {
    if (!tree) throw UsageError{"a path is for tree views only"};
    path = SplitPath(args.next("path"));
  }
  args.end();
  for (const std::string& item : tree ? TreeChildren(window, path) : ListItems(window)) Print(OneLine(item));
  return 0;
}

int Selected(Args& args) {
  HWND window = WindowArg(args);
  args.end();
  if (IsTreeView(window)) {
    const std::vector<std::string> path = SelectedTreePath(window);
    if (path.empty()) {
      std::fprintf(stderr, "testdriver: no item of tree view %s is selected\n", FormatHwnd(window).c_str());
      return 1;
    }
    Print(OneLine(JoinPath(path)));
    return 0;
  }
  const int index = SelectedListItem(window);
  if (index < 0) {
    std::fprintf(stderr, "testdriver: no item of list %s is selected\n", FormatHwnd(window).c_str());
    return 1;
  }
  const std::vector<std::string> items = ListItems(window);
  Print(std::to_string(index) + "\t" + (static_cast<size_t>(index) < items.size() ? OneLine(items[index]) : ""));
  return 0;
}

int Select(Args& args) {
  HWND window = WindowArg(args);
  const std::string which = args.next("item text, #index or path");
  args.end();
  if (IsTreeView(window))
    SelectTreeItem(window, SplitPath(which));
  else if (which.size() > 1 && which[0] == '#')
    SelectListItem(window, static_cast<int>(ParseNumber(which.substr(1), "item index")));
  else
    SelectListItem(window, which);
  return 0;
}

int CheckItem(Args& args) {
  HWND window = WindowArg(args);
  const int index = static_cast<int>(ParseNumber(args.next("item index"), "item index"));
  args.end();
  const CheckListItem item = ReadCheckListItem(window, index);
  Print(std::string(KindName(item.kind)) + "\t" + CheckName(item.check) + "\t" +
        (item.enabled ? "enabled" : "disabled"));
  return 0;
}

int Run(const std::string& command, Args& args) {
  if (command == "items") return Items(args);
  if (command == "selected") return Selected(args);
  if (command == "select") return Select(args);
  if (command == "checkitem") return CheckItem(args);
  if (command == "find") return Find(args);
  if (command == "controls") {
    HWND window = WindowArg(args);
    args.end();
    for (const ControlInfo& c : ListControls(window))
      Print(FormatHwnd(c.hwnd) + "\t" + std::to_string(c.id) + "\t" + c.className + "\t" +
            (c.visible ? "visible" : "hidden") + "\t" + (c.enabled ? "enabled" : "disabled") + "\t" +
            OneLine(c.text));
    return 0;
  }
  if (command == "text" || command == "msgbox") {
    HWND window = WindowArg(args);
    args.end();
    Print(command == "text" ? GetText(window) : MessageBoxText(window));
    return 0;
  }
  if (command == "click") {
    HWND window = WindowArg(args);
    const std::string which = args.next("button caption or #id");
    args.end();
    if (which == "--default")
      ClickDefaultButton(window);
    else if (which.size() > 1 && which[0] == '#')
      ClickButtonById(window, static_cast<int>(ParseNumber(which.substr(1), "control id")));
    else
      ClickButton(window, which);
    return 0;
  }
  if (command == "keys") {
    const std::string target = args.next("window handle or --foreground");
    const std::string keys = args.next("keys");
    args.end();
    if (target == "--foreground") {
      SendKeysToForeground(keys);
    } else {
      HWND window;
      try {
        window = ParseHwnd(target);
      } catch (const GuiDriverError& e) {
        throw UsageError{e.what()};
      }
      SendKeysTo(window, keys);
    }
    return 0;
  }
  if (command == "settext") {
    HWND window = WindowArg(args);
    const std::string text = args.next("text");
    args.end();
    SetText(window, text);
    return 0;
  }
  if (command == "waitclose") {
    HWND window = WindowArg(args);
    const DWORD timeout = args.timeoutOption(5000);
    if (!WaitWindowClosed(window, timeout)) {
      std::fprintf(stderr, "testdriver: window %s still open after %lu ms\n", FormatHwnd(window).c_str(),
                   static_cast<unsigned long>(timeout));
      return 1;
    }
    return 0;
  }
  if (command == "waitexit") {
    const DWORD pid = ParseNumber(args.next("process id"), "process id");
    const DWORD timeout = args.timeoutOption(5000);
    const auto code = WaitProcessExit(pid, timeout);
    if (!code) {
      std::fprintf(stderr, "testdriver: process %lu still running after %lu ms\n",
                   static_cast<unsigned long>(pid), static_cast<unsigned long>(timeout));
      return 1;
    }
    Print(std::to_string(*code));
    return 0;
  }
  if (command == "screenshot") {
    const std::string file = args.next("file name");
    args.end();
    const SIZE size = SaveScreenshot(file);
    Print(file + " " + std::to_string(size.cx) + "x" + std::to_string(size.cy));
    return 0;
  }
  throw UsageError{"unknown command: " + command};
}

}  // namespace

int main() {
  _setmode(_fileno(stdout), _O_BINARY);
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> words;
  for (int i = 1; argv != nullptr && i < argc; ++i) words.push_back(Narrow(argv[i]));
  if (argv != nullptr) LocalFree(argv);
  if (words.empty() || words[0] == "--help" || words[0] == "-h") {
    std::fputs(kUsage, words.empty() ? stderr : stdout);
    return words.empty() ? 2 : 0;
  }
  const std::string command = words[0];
  Args args(std::vector<std::string>(words.begin() + 1, words.end()));
  try {
    return Run(command, args);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "testdriver: %s\n%s", e.text.c_str(), kUsage);
    return 2;
  } catch (const GuiDriverError& e) {
    std::fprintf(stderr, "testdriver: %s\n", e.what());
    return 1;
  }
}
