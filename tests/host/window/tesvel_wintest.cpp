// Tesvel.exe end to end under Wine: the real program with the test movie
// control, driven by scenarios; replies are read from the control's trace.
#include <windows.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/host/window/tesvel_session_win32.h"
#include "tests/common/gui_support.h"
#include "tools/testdriver/gui_driver_win32.h"

namespace {

const bool kGuiSupport = InstallGuiTestSupport();

using Lines = std::vector<std::string>;

std::string TempPath() {
  char buffer[MAX_PATH + 1];
  DWORD length = GetTempPathA(sizeof buffer, buffer);
  return std::string(buffer, length);
}

// The start-up variables every run sets before its ready notification.
Lines StartupSets(const std::string& folder) {
  return {"playerMovie=" + folder + "\\Frame\\Player.swf", "appPath=" + folder + "\\Lecture\\", "dataDir=Data",
          "commonDir=Common", "tempPath=" + TempPath()};
}

Lines Concat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(TesvelStartup, SendsInitOkIgnoresOtherCaseAndEndsOnQuit) {
  TesvelSession session(
      "wait command=Init OK\n"
      "command open|\n"
      "command SAVE|x\n"
      "command Quit|\n");
  session.Start();
  ASSERT_EQ(session.WaitForExit(), 0) << "the program did not end on Quit";

  const std::string folder = session.programFolder();
  EXPECT_EQ(session.TraceOf("movie "), Lines{folder + "\\Lecture\\LectureEditor.swf"});
  EXPECT_EQ(session.TraceOf("set "), Concat(StartupSets(folder), {"command=Init OK"}));
  Lines trace = session.Trace();
  // Names in another case are not commands: nothing happens between raise and return.
  EXPECT_TRUE(Between(trace, "raise open|", "returned open").empty());
  EXPECT_TRUE(Between(trace, "raise SAVE|x", "returned SAVE").empty());
  // The control is shut down cleanly once the window goes.
  Lines afterQuit = Between(trace, "returned Quit", "");
  EXPECT_NE(std::find(afterQuit.begin(), afterQuit.end(), "unadvise"), afterQuit.end());
  EXPECT_NE(std::find(afterQuit.begin(), afterQuit.end(), "close"), afterQuit.end());
  EXPECT_EQ(trace.back(), "destroy");
}

struct CommandLineCase {
  const char* what;
  const char* arguments;
  Lines expected;  // the sets after the start-up variables; "<dir>" is the program folder
};

TEST(TesvelStartup, CommandLineDocumentAndSwitches) {
  const CommandLineCase cases[] = {
      {"relative document",
       "lesson.xvl",
       {"openedFileName=<dir>\\lesson.xvl", "command=Init&Open File", "currentFile=<dir>\\lesson.xvl"}},
      {"quoted path with spaces",
       "  \"my lesson.xvl\"  ",
       {"openedFileName=<dir>\\my lesson.xvl", "command=Init&Open File", "currentFile=<dir>\\my lesson.xvl"}},
      {"packaging switch in capitals",
       "/PACK scorm2004 \"C:\\out dir\" a.xvl",
       {"packageType=3", "scormVersion=2004", "autoPackage=true", "packagePath=C:\\out dir",
        "openedFileName=<dir>\\a.xvl", "command=Init&Open File", "currentFile=<dir>\\a.xvl"}},
      {"spaces only", "   ", {"command=Init OK"}},
  };
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A movie that only listens: the program stays up until it is killed.
    TesvelSession session("");
    session.Start(c.arguments);
    const std::string folder = session.programFolder();
    Lines expected = StartupSets(folder);
    for (std::string line : c.expected) {
      size_t at = line.find("<dir>");
      if (at != std::string::npos) line.replace(at, 5, folder);
      expected.push_back(line);
    }
    if (expected.back().rfind("currentFile=", 0) == 0) {
      // The title follows the document.
      HWND window = session.WaitForWindow();
      ASSERT_NE(window, nullptr);
      EXPECT_TRUE(IsIconic(window)) << "minimised until the movie restores a placement";
      std::string name = expected.back().substr(expected.back().rfind('\\') + 1);
      EXPECT_EQ(testdriver::GetText(window), "TeSVEL - [" + name.substr(0, name.rfind('.')) + "]");
    }
    ASSERT_TRUE(session.WaitForTrace("set " + expected.back())) << session.TraceText();
    EXPECT_EQ(session.TraceOf("set "), expected);
    session.process().Kill();
  }
}

TEST(TesvelCommands, TraceShowsABoxAndLogAppendsTimedLines) {
  TesvelSession session(
      "wait command=Init OK\n"
      "command trace|Hello from the movie\n"
      "command log|first line\n"
      "command log|second line\n"
      "command Quit|\n");
  session.Start();
  testdriver::WindowQuery query;
  query.className = "#32770";
  query.title = "Tesvel";
  query.processId = session.process().pid();
  HWND box = testdriver::FindTopWindow(query, 30000);
  ASSERT_NE(box, nullptr) << "no message box";
  EXPECT_EQ(testdriver::MessageBoxText(box), "Hello from the movie");
  // The command waits for the box.
  EXPECT_TRUE(session.WaitForTrace("raise trace|Hello from the movie"));
  Lines trace = session.Trace();
  EXPECT_EQ(std::find(trace.begin(), trace.end(), "returned trace"), trace.end());
  testdriver::ClickButton(box, "OK");
  ASSERT_EQ(session.WaitForExit(), 0);

  std::string log = ReadWholeFile(session.file("Tesvel.log"));
  std::regex lines("<([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]>first line\r\n"
                   "<([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]>second line\r\n");
  EXPECT_TRUE(std::regex_match(log, lines)) << log;
}

}  // namespace
