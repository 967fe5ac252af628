// Lecture documents through the real program: the open and save dialogs as
// the user drives them, "Save" writing the movie's escaped text as bytes, and
// a failed save that replies "Save Error" and leaves nothing behind.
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

// The file dialog of the program with this title, once it is up.
HWND WaitForFileDialog(TesvelSession& session, const std::string& title) {
  testdriver::WindowQuery query;
  query.className = "#32770";
  query.title = title;
  query.processId = session.process().pid();
  return testdriver::FindTopWindow(query, 30000);
}

// What a click on the button would tell the dialog. Under Wine a posted
// BM_CLICK does not get through to the file dialogs' buttons.
void Press(HWND dialog, int button) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
               reinterpret_cast<LPARAM>(testdriver::FindControlById(dialog, button)));
}

// Types a file name into the dialog and presses its default button. The
// name field is cmb13 (a ComboBoxEx with an edit inside) on explorer-style
// dialogs, edt1 on older ones.
void ChooseInDialog(HWND dialog, const std::string& path) {
  HWND name = testdriver::FindControlById(dialog, 1148);
  if (name == nullptr) name = testdriver::FindControlById(dialog, 1152);
  ASSERT_NE(name, nullptr) << "no file name field";
  testdriver::SetText(name, path);
  Press(dialog, IDOK);
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

TEST(TesvelDocuments, SaveAsSaveOpenAndAFailedSave) {
  // Longer than any fixed working buffer, with a line break, a "+" and raw
  // bytes that are no text in any code page.
  const std::string body(70000, 'x');
  const std::string escaped = "%3Clecture%3E%0D%0Aa+b caf%C3%A9%E9" + body + "%3C/lecture%3E";
  const std::string decoded = "<lecture>\r\na+b caf\xC3\xA9\xE9" + body + "</lecture>";

  // The document sits in the session's own folder, so the scenario follows it.
  TesvelSession session("");
  const std::string document = session.file("lesson.xvl");
  const std::string unreachable = session.file("missing") + "\\lesson.xvl";
  session.SetScenario("variable ascData=" + escaped + "\n" +
                      "wait command=Init OK\n"
                      "command Save As|\n"
                      "command Set Title|" + document + "\n" +
                      "command Save|\n"
                      "command Open|\n"
                      "command Set Title|" + unreachable + "\n" +
                      "command Save|\n"
                      "command Save As|\n"
                      "command Quit|\n");
  session.Start();

  HWND saveAs = WaitForFileDialog(session, "Save As");
  ASSERT_NE(saveAs, nullptr) << "no save dialog";
  ChooseInDialog(saveAs, document);
  ASSERT_TRUE(session.WaitForTrace("set command=Save OK")) << session.TraceText();
  EXPECT_EQ(ReadWholeFile(document), decoded);
  HWND window = session.WaitForWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(testdriver::GetText(window), "TeSVEL - [lesson]");

  HWND open = WaitForFileDialog(session, "Open");
  ASSERT_NE(open, nullptr) << "no open dialog";
  ChooseInDialog(open, document);

  HWND cancelled = WaitForFileDialog(session, "Save As");
  ASSERT_NE(cancelled, nullptr) << "no second save dialog";
  Press(cancelled, IDCANCEL);
  ASSERT_EQ(session.WaitForExit(), 0);

  Lines sets = session.TraceOf("set ");
  auto init = std::find(sets.begin(), sets.end(), "command=Init OK");
  ASSERT_NE(init, sets.end());
  EXPECT_EQ(Lines(init + 1, sets.end()),
            (Lines{"savedFileName=" + document, "command=Save As OK", "currentFile=" + document, "dataChanged=false",
                   "command=Save OK", "command=Open OK", "openedFileName=" + document, "currentFile=" + unreachable,
                   "command=Save Error", "command=Save As Cancel"}));
  // The saved lecture is still whole, and the failed save left no file.
  EXPECT_EQ(ReadWholeFile(document), decoded);
  Lines files = FilesIn(session.programFolder());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (Lines{"Tesvel.exe", "lesson.xvl", "movie.trace", "scenario.txt"}));
}

}  // namespace
