// "Select Dir", "Edit File" and "Help" through the real program: the shell's
// folder browser with its initial folder (chosen, then cancelled), launching
// a file that has no edit verb, and a help request that answers nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/host/window/tesvel_session.h"
#include "tests/support/gui_support.h"
#include "tools/testdriver/gui_driver.h"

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

void Press(HWND dialog, int button) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
               reinterpret_cast<LPARAM>(testdriver::FindControlById(dialog, button)));
}

Lines RepliesAfterInit(const TesvelSession& session) {
  Lines sets = session.TraceOf("set ");
  auto init = std::find(sets.begin(), sets.end(), "command=Init OK");
  return init == sets.end() ? Lines{} : Lines(init + 1, sets.end());
}

}  // namespace

TEST(TesvelHelp, SelectDirStartsAtTheInitialFolderAndCancelGivesAStar) {
  TesvelSession session("");
  const std::string initial = session.file("picked folder");
  ASSERT_TRUE(CreateDirectoryA(initial.c_str(), nullptr));
  session.SetScenario("wait command=Init OK\n"
                      "command Select Dir|" + initial + "\n" +
                      "command Select Dir|" + initial + "\n" +
                      "command Quit|\n");
  session.Start();
  HWND browser = WaitForFolderBrowser(session);
  ASSERT_NE(browser, nullptr) << "no folder browser";
  // The initial folder is selected once the browser is up.
  Sleep(500);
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
                      "command Help|pack\n"
                      "command Help|unknown\n"
                      "command Copy File|*\n"
                      "command Quit|\n");
  session.Start();
  ASSERT_TRUE(session.WaitForTrace("set command=Copy OK")) << session.TraceText();
  // A help viewer the program opened is the program's own window.
  ASSERT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(RepliesAfterInit(session), (Lines{"command=Copy OK"}));
}
