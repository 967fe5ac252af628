// Which personality a copy of Setup.exe takes, from its marker and its mode
// switches, seen from outside: the installer and the uninstaller end with
// their own "not built yet" box and exit code; the registration program,
// started without its "/REG" parameter, ends at once with exit code 0.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/setup/program/setup_copies_win32.h"
#include "tests/common/gui_support.h"
#include "tests/common/test_paths.h"
#include "tools/testdriver/gui_driver_win32.h"

namespace {

const bool kGuiSupport = InstallGuiTestSupport();

constexpr char kUninstaller[] = "The uninstaller is not built yet.";
constexpr const char* kRegistration = nullptr;  // no box at all
constexpr char kInstaller[] = "The installer is not built yet.";

// Starts the program, answers its one box and returns the box text and the
// exit code.
void RunAndAnswer(const std::string& program, const std::string& tail, const char* expectedText,
                  int expectedExitCode) {
  ChildProcess child = StartCopy(program, tail);
  if (!expectedText) {
    ProcessResult result = child.WaitOrKill(30000);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, expectedExitCode);
    return;
  }
  HWND box = WaitForMessageBox(child.pid());
  ASSERT_NE(box, nullptr) << "no message box";
  EXPECT_EQ(testdriver::MessageBoxText(box), expectedText);
  testdriver::ClickButton(box, "OK");
  ProcessResult result = child.WaitOrKill(30000);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, expectedExitCode);
}

TEST(ModeSelection, MarkerAndModeSwitchesChooseThePersonality) {
  ScratchDir dir;
  struct Case {
    const char* marker;
    const char* tail;
    const char* text;
    int exitCode;
  } cases[] = {
      {"", "", kInstaller, 1},
      {"", "/uninstmode", kUninstaller, 1},
      {"", "/x \"\" /UNINSTMODE /REGSVRMODE", kUninstaller, 1},
      {"ZeUn", "", kUninstaller, 1},
      {"ZeUn", "/REGSVRMODE", kRegistration, 0},
      {"ZeUn", "/regsvrmode /UNINSTMODE", kRegistration, 0},
      {"ZeRS", "", kRegistration, 0},
      {"zeun", "", kInstaller, 1},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.marker) + " " + c.tail);
    // Every copy carries messages, so the uninstaller gets as far as it can.
    std::string copy = MakeSetupCopy(dir.file("copy" + std::to_string(n++) + ".exe"), {.marker = c.marker});
    RunAndAnswer(copy, c.tail, c.text, c.exitCode);
  }
}

TEST(ModeSelection, BuiltProgramItselfIsTheInstaller) {
  RunAndAnswer(BuiltSetupExe(), "", kInstaller, 1);
}

}  // namespace
