// The uninstaller's start in a real copy of Setup.exe under Wine: mode
// marker, switches, log, messages lookup, boxes and their suppression, the
// debugger connection and the refused end of session.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "setup/foundation/messages.h"
#include "setup/foundation/mode_dispatch.h"
#include "setup/foundation/real_system_api.h"
#include "tests/setup/program/setup_copies_win32.h"
#include "tests/common/gui_support.h"
#include "tests/common/test_paths.h"
#include "tools/testdriver/gui_driver_win32.h"

namespace {

const bool kGuiSupport = InstallGuiTestSupport();

constexpr char kNotBuilt[] = "The uninstaller is not built yet.";
constexpr int kExitTimeoutMs = 30000;

struct SeenBox {
  std::string text;
  std::string title;
};

// Waits for the process's box, reads it and presses OK.
std::optional<SeenBox> AnswerBox(ChildProcess& child) {
  HWND box = WaitForMessageBox(child.pid());
  if (!box) return std::nullopt;
  SeenBox seen{testdriver::MessageBoxText(box), testdriver::GetText(box)};
  testdriver::ClickButton(box, "OK");
  return seen;
}

int ExitCodeOf(ChildProcess& child) {
  ProcessResult result = child.WaitOrKill(kExitTimeoutMs);
  EXPECT_FALSE(result.timedOut) << "the program did not end";
  return result.exitCode;
}

uint64_t BuiltSize() { return ReadWholeFile(BuiltSetupExe()).size(); }

class UninstallerStart : public ::testing::Test {
 protected:
  ScratchDir dir;
  std::string copy = dir.file("unins000.exe");
  std::string log = dir.file("uninstall.log");
  std::string logSwitch = "/Log=\"" + log + "\"";
};

TEST_F(UninstallerStart, MarkedCopyRunsAsUninstallerLogsItsStartAndSaysItIsNotBuilt) {
  MakeSetupCopy(copy, {"ZeUn"});
  ChildProcess child = StartCopy(copy, logSwitch);
  HWND box = WaitForMessageBox(child.pid());
  ASSERT_NE(box, nullptr) << "no message box";
  EXPECT_EQ(testdriver::MessageBoxText(box), kNotBuilt);
  EXPECT_EQ(testdriver::GetText(box), "Error");

  // The engine's own windows refuse to let the session end, even under a box.
  std::vector<HWND> windows = ProgramWindows(child.pid());
  ASSERT_FALSE(windows.empty());
  bool titled = false;
  for (HWND window : windows) {
    DWORD_PTR answer = 1;
    ASSERT_NE(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer), 0);
    EXPECT_EQ(answer, 0u);
    if (testdriver::GetText(window) == "Uninstall") titled = true;
  }
  EXPECT_TRUE(titled) << "the application window carries UninstallAppTitle as its title";

  testdriver::ClickButton(box, "OK");
  EXPECT_EQ(ExitCodeOf(child), kUninstallerFailedExitCode);

  const std::vector<std::string> expected = {
      "Log opened.",
      "Setup version: Zelk Setup version 5.1.6",
      "Original Uninstall EXE: " + copy,
      "Uninstall DAT: " + dir.file("unins000.dat"),
      "Uninstall command line: " + logSwitch,
      "Loaded messages from \"" + copy + "\" at offset " + std::to_string(BuiltSize()) + ".",
      "Exception message:",
      "Message box (OK):",
      kNotBuilt,
      "User chose OK.",
      "Log closed.",
  };
  EXPECT_EQ(LogTexts(log), expected);
}

TEST_F(UninstallerStart, DetachedMessagesFileBesideTheCopyIsUsed) {
  MakeSetupCopy(copy, {.marker = "ZeUn", .appendMessages = false, .detachedMessages = true});
  ChildProcess child = StartCopy(copy, logSwitch);
  std::optional<SeenBox> box = AnswerBox(child);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, kNotBuilt);
  EXPECT_EQ(ExitCodeOf(child), 1);
  std::vector<std::string> lines = LogTexts(log);
  const std::string msgFile = dir.file("unins000.msg");
  EXPECT_TRUE(Contains(lines, "Detached uninstall MSG: " + msgFile));
  EXPECT_TRUE(Contains(lines, "Loaded messages from \"" + msgFile + "\" at offset 0."));
}

TEST_F(UninstallerStart, BrokenMessagesEndTheStartWithTheirError) {
  char missing[1024];
  std::snprintf(missing, sizeof missing, kMessagesFileMissing, dir.file("unins000.msg").c_str());
  struct Case {
    const char* what;
    CopySpec spec;
    std::string text;
  } cases[] = {
      {"damaged block", {.marker = "ZeUn", .damage = [](std::string& b, size_t at) { b[at + 300] ^= 0x20; }},
       kSetupFilesCorrupted},
      {"options record cut off",
       {.marker = "ZeUn",
        .damage = [](std::string& b, size_t) { b.erase(b.size() - kMessagesTrailerSize - 10, 10); }},
       kSetupFilesCorrupted},
      {"no trailer and no .msg file", {.marker = "ZeUn", .appendMessages = false}, missing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakeSetupCopy(copy, c.spec);
    ChildProcess child = StartCopy(copy, logSwitch);
    std::optional<SeenBox> box = AnswerBox(child);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, c.text);
    EXPECT_EQ(box->title, "Error");  // no messages: the system's own caption
    EXPECT_EQ(ExitCodeOf(child), 1);
    std::vector<std::string> lines = LogTexts(log);
    EXPECT_TRUE(Contains(lines, "Exception message:"));
    EXPECT_FALSE(Contains(lines, kNotBuilt));
  }
}

TEST_F(UninstallerStart, BadStartSwitchesAreReportedWithExitCode1) {
  MakeSetupCopy(copy, {"ZeUn"});
  struct Case {
    std::string tail;
    std::string text;
    bool systemTextFollows;  // the text is a prefix of the system's error
  } cases[] = {
      {"/FIRSTPHASEWND=12z", "'12z' is not a valid integer value", false},
      {"/SILENT /DEBUGWND=", "'' is not a valid integer value", false},
      {"/Log=\"" + dir.file("no such folder\\u.log") + "\"", "Error creating log file:\r\n\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    ChildProcess child = StartCopy(copy, c.tail);
    std::optional<SeenBox> box = AnswerBox(child);
    ASSERT_TRUE(box);
    if (c.systemTextFollows) {
      EXPECT_EQ(box->text.substr(0, c.text.size()), c.text);
      EXPECT_GT(box->text.size(), c.text.size());
    } else {
      EXPECT_EQ(box->text, c.text);
    }
    EXPECT_EQ(ExitCodeOf(child), 1);
  }
}

TEST_F(UninstallerStart, SilentRunWithSuppressedBoxesShowsNothing) {
  MakeSetupCopy(copy, {"ZeUn"});
  for (const char* silent : {"/SILENT", "/verysilent"}) {
    SCOPED_TRACE(silent);
    ChildProcess child = StartCopy(copy, std::string(silent) + " /SuppressMsgBoxes " + logSwitch);
    // A box would wait for a click that never comes.
    EXPECT_EQ(ExitCodeOf(child), 1);
    std::vector<std::string> lines = LogTexts(log);
    EXPECT_TRUE(Contains(lines, "Defaulting to OK for suppressed message box (OK):"));
    EXPECT_TRUE(Contains(lines, kNotBuilt));
    EXPECT_FALSE(Contains(lines, "User chose OK."));
  }
}

TEST_F(UninstallerStart, SuppressMsgBoxesAloneStillShowsTheBox) {
  MakeSetupCopy(copy, {"ZeUn"});
  ChildProcess child = StartCopy(copy, "/SuppressMsgBoxes " + logSwitch);
  std::optional<SeenBox> box = AnswerBox(child);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, kNotBuilt);
  EXPECT_EQ(ExitCodeOf(child), 1);
  std::vector<std::string> lines = LogTexts(log);
  EXPECT_TRUE(Contains(lines, "Message box (OK):"));
  EXPECT_TRUE(Contains(lines, "User chose OK."));
}

// A stand-in debugger window that records what the engine sends it.
struct DebuggerRecord {
  std::vector<UINT> messages;
  WPARAM helloWindow = 0;
  LPARAM helloKind = -1;
  DWORD helloProcess = 0;
  std::vector<std::string> lines;
  bool linesFromHelloWindow = true;
  WPARAM goodbyeW = 1;
  LPARAM goodbyeL = 1;
};
DebuggerRecord g_debugger;

LRESULT CALLBACK DebuggerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case 0x0B00:
      g_debugger.messages.push_back(message);
      g_debugger.helloWindow = wParam;
      g_debugger.helloKind = lParam;
      GetWindowThreadProcessId(reinterpret_cast<HWND>(wParam), &g_debugger.helloProcess);
      return 0;
    case 0x0B01:
      g_debugger.messages.push_back(message);
      g_debugger.goodbyeW = wParam;
      g_debugger.goodbyeL = lParam;
      return 0;
    case WM_COPYDATA: {
      auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      g_debugger.messages.push_back(static_cast<UINT>(data->dwData));
      if (data->dwData == 0x703) {
        g_debugger.lines.emplace_back(static_cast<const char*>(data->lpData), data->cbData);
        if (wParam != g_debugger.helloWindow) g_debugger.linesFromHelloWindow = false;
      }
      return 1;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(UninstallerStart, DebuggerGetsHelloEveryLogLineAndGoodbye) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DebuggerProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"TestDebugger";
  RegisterClassW(&windowClass);
  HWND debugger = CreateWindowExW(0, L"TestDebugger", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
  ASSERT_NE(debugger, nullptr);
  g_debugger = DebuggerRecord{};

  MakeSetupCopy(copy, {"ZeUn"});
  // No log file: the debugger gets the lines all the same.
  const std::string tail =
      "/DEBUGWND=" + std::to_string(reinterpret_cast<uintptr_t>(debugger)) + " /SILENT /SuppressMsgBoxes";
  ChildProcess child = StartCopy(copy, tail);
  // The engine's SendMessage calls need this thread to take them.
  const DWORD deadline = GetTickCount() + kExitTimeoutMs;
  HANDLE process = ProcessHandle(child);
  for (;;) {
    DWORD waited = MsgWaitForMultipleObjects(1, &process, FALSE, 200, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (waited == WAIT_OBJECT_0 || GetTickCount() > deadline) break;
  }
  EXPECT_EQ(ExitCodeOf(child), 1);
  DestroyWindow(debugger);

  ASSERT_GE(g_debugger.messages.size(), 2u);
  EXPECT_EQ(g_debugger.messages.front(), 0x0B00u);
  EXPECT_EQ(g_debugger.messages.back(), 0x0B01u);
  EXPECT_EQ(g_debugger.helloKind, 1);
  EXPECT_EQ(g_debugger.helloProcess, child.pid());
  EXPECT_EQ(g_debugger.goodbyeW, 0u);
  EXPECT_EQ(g_debugger.goodbyeL, 0);
  EXPECT_TRUE(g_debugger.linesFromHelloWindow);
  const std::vector<std::string> expected = {
      "Setup version: Zelk Setup version 5.1.6",
      "Original Uninstall EXE: " + copy,
      "Uninstall DAT: " + dir.file("unins000.dat"),
      "Uninstall command line: " + tail,
      "Loaded messages from \"" + copy + "\" at offset " + std::to_string(BuiltSize()) + ".",
      "Exception message:",
      std::string("Defaulting to OK for suppressed message box (OK):\r\n") + kNotBuilt,
  };
  EXPECT_EQ(g_debugger.lines, expected);
  EXPECT_EQ(g_debugger.messages.size(), expected.size() + 2);
}

TEST_F(UninstallerStart, MessagesOfACopyLoadThroughTheUninstallerLookup) {
  const std::vector<std::string> english = EnglishTexts();
  struct Case {
    const char* what;
    CopySpec spec;
    bool detached;
  } cases[] = {
      {"appended with trailer", {"ZeUn"}, false},
      {"detached .msg file", {.marker = "ZeUn", .appendMessages = false, .detachedMessages = true}, true},
      {"trailer wins over a .msg file", {.marker = "ZeUn", .detachedMessages = true}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakeSetupCopy(copy, c.spec);
    Messages messages;
    MessagesLocation location = LoadProgramMessages(RealSystemFiles(), copy, messages);
    EXPECT_EQ(location.detached, c.detached);
    EXPECT_EQ(location.fileName, c.detached ? dir.file("unins000.msg") : copy);
    EXPECT_EQ(location.offset, c.detached ? 0u : BuiltSize());
    EXPECT_EQ(messages.Text(Msg::ErrorTitle), u"Error");
    EXPECT_EQ(messages.Text(Msg::UninstallAppFullTitle), u"%1 Uninstall");
    EXPECT_EQ(messages.Options().dialogFontName, "Tahoma");
    EXPECT_EQ(messages.Options().dialogFontSize, 8);
  }
}

TEST_F(UninstallerStart, BuildMadeSetupUninstIsAnUninstallerWithEnglishMessages) {
  const std::string built = BuildDir() + "\\setup\\program\\SetupUninst.exe";
  WriteWholeFile(copy, ReadWholeFile(built));
  Messages messages;
  MessagesLocation location = LoadProgramMessages(RealSystemFiles(), copy, messages);
  EXPECT_FALSE(location.detached);
  EXPECT_EQ(location.offset, BuiltSize());
  EXPECT_EQ(messages.Text(Msg::ErrorTitle), u"Error");
  EXPECT_EQ(messages.Options().dialogFontName, "");
  EXPECT_EQ(messages.Options().dialogFontSize, 8);

  ChildProcess child = StartCopy(copy, logSwitch);
  std::optional<SeenBox> box = AnswerBox(child);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, kNotBuilt);
  EXPECT_EQ(ExitCodeOf(child), 1);
  EXPECT_TRUE(Contains(LogTexts(log), "Original Uninstall EXE: " + copy));
}

}  // namespace
