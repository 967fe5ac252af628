// "Select Dir", "Edit File" and "Help" through the real program: the shell's
// folder browser with its initial folder (chosen, then cancelled), launching
// a file that has no edit verb, and a help request that answers nothing but
// loads the HTML Help library.
#include <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/host/window/tesvel_session_win32.h"
#include "tests/common/gui_support.h"
#include "tools/testdriver/gui_driver_win32.h"

namespace {

const bool kGuiSupport = InstallGuiTestSupport();

using Lines = std::vector<std::string>;

struct BrowserSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK MatchBrowser(HWND window, LPARAM data) {
  auto* s = reinterpret_cast<BrowserSearch*>(data);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != s->processId || !IsWindowVisible(window)) return TRUE;
  if (testdriver::FindControl(window, "", "Select Directory") == nullptr) return TRUE;
  s->found = window;
  return FALSE;
}

// The folder browser of the program: a window of its process that shows the
// title text "Select Directory".
HWND WaitForFolderBrowser(TesvelSession& session, DWORD timeoutMs = 30000) {
  BrowserSearch search{session.process().pid(), nullptr};
  for (DWORD waited = 0; waited < timeoutMs; waited += 100) {
    EnumWindows(MatchBrowser, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    Sleep(100);
  }
  return nullptr;
}

// The text of the browser's selected folder, or why there is none. The tree
// view is in another process, so the item record and its text live in
// memory allocated there.
std::string SelectedFolderName(HWND browser, DWORD processId) {
  HWND tree = nullptr;
  for (const testdriver::ControlInfo& control : testdriver::ListControls(browser))
    if (control.className == "SysTreeView32") tree = control.hwnd;
  if (tree == nullptr) return "<no tree>";
  auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  if (item == nullptr) return "<no item>";
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
  if (process == nullptr) return "<no process>";
  char* remote = static_cast<char*>(VirtualAllocEx(process, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE));
  std::string name;
  if (remote != nullptr) {
    TVITEMA record{};
    record.mask = TVIF_TEXT;
    record.hItem = item;
    record.pszText = remote + sizeof record;
    record.cchTextMax = 260;
    char text[261] = {};
    if (WriteProcessMemory(process, remote, &record, sizeof record, nullptr) &&
        SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(remote)) &&
        ReadProcessMemory(process, remote + sizeof record, text, 260, nullptr))
      name = text;
    else
      name = "<no text " + std::to_string(GetLastError()) + ">";
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  return name;
}

void Press(HWND dialog, int button) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
               reinterpret_cast<LPARAM>(testdriver::FindControlById(dialog, button)));
}

// Whether the process has loaded a module of that name (ignoring case).
bool HasModule(DWORD processId, const std::string& name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  MODULEENTRY32 module{};
  module.dwSize = sizeof module;
  bool found = false;
  for (BOOL more = Module32First(snapshot, &module); more && !found; more = Module32Next(snapshot, &module))
    found = lstrcmpiA(module.szModule, name.c_str()) == 0;
  CloseHandle(snapshot);
  return found;
}

Lines RepliesAfterInit(const TesvelSession& session) {
  Lines sets = session.TraceOf("set ");
  auto init = std::find(sets.begin(), sets.end(), "command=Init OK");
  return init == sets.end() ? Lines{} : Lines(init + 1, sets.end());
}

// Windows loads a library from the program's folder before the system's;
// Wine loads its own built-in one unless the prefix says otherwise for the
// program. Elsewhere the setting is never read.
class PreferLibraryBesideTesvel {
 public:
  explicit PreferLibraryBesideTesvel(const char* library) : library_(library) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
      return;
    static const char kOrder[] = "native,builtin";
    RegSetValueExA(key, library_, 0, REG_SZ, reinterpret_cast<const BYTE*>(kOrder), sizeof kOrder);
    RegCloseKey(key);
  }
  ~PreferLibraryBesideTesvel() { RegDeleteKeyValueA(HKEY_CURRENT_USER, kKey, library_); }

 private:
  static constexpr const char* kKey = "Software\\Wine\\AppDefaults\\Tesvel.exe\\DllOverrides";
  const char* library_;
};

}  // namespace

TEST(TesvelHelp, SelectDirStartsAtTheInitialFolderAndCancelGivesAStar) {
  TesvelSession session("");
  // Near the root, so the browser has few levels to open on its way there.
  const std::string initial = "C:\\picked folder " + std::to_string(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryA(initial.c_str(), nullptr));
  struct RemoveAtEnd {
    std::string folder;
    ~RemoveAtEnd() { RemoveDirectoryA(folder.c_str()); }
  } removeAtEnd{initial};
  session.SetScenario("wait command=Init OK\n"
                      "command Select Dir|" + initial + "\n" +
                      "command Select Dir|" + initial + "\n" +
                      "command Quit|\n");
  session.Start();
  HWND browser = WaitForFolderBrowser(session);
  ASSERT_NE(browser, nullptr) << "no folder browser";
  // The initial folder is selected once the browser has filled its tree.
  std::string selected;
  const std::string name = initial.substr(3);
  for (int waited = 0; waited < 30000 && selected != name; waited += 100) {
    Sleep(100);
    selected = SelectedFolderName(browser, session.process().pid());
  }
  ASSERT_EQ(selected, name);
  Press(browser, IDOK);
  ASSERT_TRUE(testdriver::WaitWindowClosed(browser, 10000));
  browser = WaitForFolderBrowser(session);
  ASSERT_NE(browser, nullptr) << "no second folder browser";
  Press(browser, IDCANCEL);
  ASSERT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(RepliesAfterInit(session), (Lines{"externalPath=" + initial + "\\", "externalPath=*"}));
}

TEST(TesvelHelp, EditFileFallsBackToOpenAndReportsAFileItCannotLaunch) {
  TesvelSession session("");
  // A program has no edit verb; opening it runs it (without arguments the
  // feeder only prints its usage and ends).
  const std::string program = session.file("launch me.exe");
  ASSERT_TRUE(CopyFileA(ProgramBeside("clipboard_feeder").c_str(), program.c_str(), FALSE));
  session.SetScenario("wait command=Init OK\n"
                      "command Edit File|" + program + "\n" +
                      "command Edit File|" + session.file("missing.exe") + "\n" +
                      "command Quit|\n");
  session.Start();
  ASSERT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(RepliesAfterInit(session), (Lines{"command=Launch OK", "command=Launch Error"}));
}

TEST(TesvelHelp, HelpAnswersNothingAndTheProgramGoesOn) {
  TesvelSession session("");
  ASSERT_TRUE(CreateDirectoryA(session.file("Lecture").c_str(), nullptr));
  WriteWholeFile(session.file("Lecture\\HelpIndex.txt"), " pack \t=\t pack.htm \r\nintro=intro.htm\r\n");
  session.SetScenario("wait command=Init OK\n"
                      "sleep 1500\n"
                      "command Help|pack\n"
                      "command Help|unknown\n"
                      "command Copy File|*\n"
                      "sleep 1500\n"
                      "command Quit|\n");
  session.Start();
  // The viewer's library is loaded when help is first asked for, not before.
  ASSERT_TRUE(session.WaitForTrace("set command=Init OK")) << session.TraceText();
  EXPECT_FALSE(HasModule(session.process().pid(), "hhctrl.ocx"));
  ASSERT_TRUE(session.WaitForTrace("set command=Copy OK")) << session.TraceText();
  EXPECT_TRUE(HasModule(session.process().pid(), "hhctrl.ocx"));
  ASSERT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(RepliesAfterInit(session), (Lines{"command=Copy OK"}));
}

// With a stand-in help library beside the program, which the system loads
// before its own: the viewer is asked, over the desktop window, for the help
// file and the topic the index gives, or for the file alone.
TEST(TesvelHelp, TheViewerGetsTheHelpFileAndTheIndexTopic) {
  TesvelSession session("");
  const std::string standIn = ProgramBeside("hhctrl");
  ASSERT_TRUE(CopyFileA((standIn.substr(0, standIn.size() - 4) + ".ocx").c_str(),
                        session.file("hhctrl.ocx").c_str(), FALSE));
  ASSERT_TRUE(CreateDirectoryA(session.file("Lecture").c_str(), nullptr));
  WriteWholeFile(session.file("Lecture\\HelpIndex.txt"),
                 "intro=intro.htm\r\n pack \t=\t pack.htm \t\r\nPack=wrong case.htm\r\n");
  session.SetScenario("wait command=Init OK\n"
                      "command Help|pack\n"
                      "command Help|PACK\n"
                      "command Help|intro\n"
                      "command Quit|\n");
  PreferLibraryBesideTesvel preferStandIn("hhctrl.ocx");
  session.Start();
  ASSERT_EQ(session.WaitForExit(), 0);
  EXPECT_TRUE(RepliesAfterInit(session).empty());
  const std::string helpFile = session.file("Lecture\\TeSVEL.chm");
  EXPECT_EQ(ReadWholeFile(session.file("help.trace")),
            "desktop 1 " + helpFile + "::/pack.htm\r\n"
            "desktop 1 " + helpFile + "\r\n"
            "desktop 1 " + helpFile + "::/intro.htm\r\n");
}
