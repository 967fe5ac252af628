// Lecture documents through the real program: the open and save dialogs as
// the user drives them, "Save" writing the movie's escaped text as bytes, and
// a failed save that replies "Save Error" and leaves nothing behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/host/window/file_dialogs_win32.h"
#include "tests/host/window/tesvel_session_win32.h"
#include "tests/common/gui_support.h"
#include "tools/testdriver/gui_driver_win32.h"

namespace {

const bool kGuiSupport = InstallGuiTestSupport();

using Lines = std::vector<std::string>;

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
  ASSERT_TRUE(ChooseInDialog(saveAs, document));
  ASSERT_TRUE(session.WaitForTrace("set command=Save OK")) << session.TraceText();
  EXPECT_EQ(ReadWholeFile(document), decoded);
  HWND window = session.WaitForWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(testdriver::GetText(window), "TeSVEL - [lesson]");

  HWND open = WaitForFileDialog(session, "Open");
  ASSERT_NE(open, nullptr) << "no open dialog";
  ASSERT_TRUE(ChooseInDialog(open, document));

  HWND cancelled = WaitForFileDialog(session, "Save As");
  ASSERT_NE(cancelled, nullptr) << "no second save dialog";
  PressDialogButton(cancelled, IDCANCEL);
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
  EXPECT_EQ(files, (Lines{"Tesvel.exe", "lesson.xvl"}));
}

// The ANSI calls take paths of 259 characters at most. A lecture at exactly
// that length is replaced whole, keeps its hidden attribute, and leaves
// nothing beside it; a fresh file with a longer name made it unsavable.
TEST(TesvelDocuments, SaveReplacesALectureOfTheLongestPathKeepingItsAttributes) {
  TesvelSession session("");
  const std::string folder = session.file("long");
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_LT(folder.size() + 6, 259u);
  const std::string document = folder + "\\" + std::string(259 - folder.size() - 5, 'n') + ".xvl";
  ASSERT_EQ(document.size(), 259u);
  WriteWholeFile(document, "<old/>");
  ASSERT_TRUE(SetFileAttributesA(document.c_str(), FILE_ATTRIBUTE_HIDDEN));
  session.SetScenario("variable ascData=%3Cnew/%3E\n"
                      "wait command=Init OK\n"
                      "command Set Title|" + document + "\n" +
                      "command Save|\n"
                      "command Quit|\n");
  session.Start();
  ASSERT_EQ(session.WaitForExit(), 0) << session.TraceText();

  Lines sets = session.TraceOf("set ");
  EXPECT_EQ(Between(sets, "currentFile=" + document, "<end>"), (Lines{"dataChanged=false", "command=Save OK"}))
      << session.TraceText();
  EXPECT_EQ(ReadWholeFile(document), "<new/>");
  DWORD attributes = GetFileAttributesA(document.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(FilesIn(folder), (Lines{document.substr(folder.size() + 1)}));
}

}  // namespace
