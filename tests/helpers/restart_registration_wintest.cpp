// The registration program as a restart runs it: a copy of Setup.exe marked
// "ZeRS" with its ".lst" and ".msg" beside it, started with "/REG" or
// "/REGU". It registers every entry, warns about failures that are not quiet,
// deletes its list and messages and leaves itself to be deleted at the next
// restart under a name of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/helper64_win32.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/pending_renames.h"
#include "setup/foundation/regsvr.h"
#include "tests/helpers/registration_fixtures_win32.h"
#include "tests/setup/program/setup_copies_win32.h"
#include "tests/common/gui_support.h"
#include "tests/common/saved_pending_renames_win32.h"
#include "tests/common/test_paths.h"
#include "tools/testdriver/gui_driver_win32.h"

namespace {

const bool kGuiSupport = InstallGuiTestSupport();


std::string asString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A registration program in the folder: the marked copy, its messages and its
// list, as the installer leaves them.
struct TRegistrationProgram {
  std::string program, list, messages;

  TRegistrationProgram(const ScratchDir& dir, const std::vector<TRestartRegEntry>& entries)
      : program(dir.file("zs-TEST1.exe")),
        list(dir.file("zs-TEST1.lst")),
        messages(dir.file("zs-TEST1.msg")) {
    MakeSetupCopy(program, {.marker = "ZeRS", .appendMessages = false});
    WriteWholeFile(messages, asString(BuildMessagesBlock(EnglishTexts())));
    std::string text;
    WriteRestartRegList([&](std::string_view line) { (text += line) += "\r\n"; }, entries);
    WriteWholeFile(list, text);
  }
};

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(RestartRegistration, RegistersEveryKindThenRemovesItsFilesAndItself) {
  TRegistrationLock registrations;
  TSavedPendingRenames pendingRenames;
  ScratchDir dir;
  std::vector<TRestartRegEntry> entries = {{'s', false, FixturePath("test_server32.dll")},
                                           {'t', false, FixturePath("test_server32.tlb")}};
  if (IsWin64()) {
    entries.push_back({'S', false, FixturePath("test_server64.dll")});
    entries.push_back({'T', false, FixturePath("test_server64.tlb")});
  }
  TRegistrationProgram reg(dir, entries);
  // What earlier runs left: a folder under the first new name (passed over),
  // a read-only renamed copy (deleted) and a file that only looks similar.
  ASSERT_TRUE(CreateDirectoryA(dir.file("zsRS-000.tmp").c_str(), nullptr));
  WriteWholeFile(dir.file("zsRS-abc.tmp"), "old copy");
  SetFileAttributesA(dir.file("zsRS-abc.tmp").c_str(), FILE_ATTRIBUTE_READONLY);
  WriteWholeFile(dir.file("zsRS-important.tmp"), "keep");

  ChildProcess child = StartCopy(reg.program, "/REG");
  ProcessResult result = child.WaitOrKill(60000);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0);

  EXPECT_TRUE(ClassesKeyExists(TRegView::View32, std::string(kTestServerClassKey) + "\\InprocServer32"));
  EXPECT_TRUE(ClassesKeyExists(TRegView::View32, std::string(kTestTypeLibKey) + "\\1.0\\0\\win32"));
  if (IsWin64()) {
    EXPECT_TRUE(ClassesKeyExists(TRegView::View64, std::string(kTestServerClassKey) + "\\InprocServer32"));
    EXPECT_TRUE(ClassesKeyExists(TRegView::View64, std::string(kTestTypeLibKey) + "\\1.0\\0\\win64"));
  }
  EXPECT_FALSE(exists(reg.list));
  EXPECT_FALSE(exists(reg.messages));
  EXPECT_FALSE(exists(reg.program));
  EXPECT_FALSE(exists(dir.file("zsRS-abc.tmp")));
  EXPECT_TRUE(exists(dir.file("zsRS-important.tmp")));
  const std::string renamed = dir.file("zsRS-001.tmp");
  ASSERT_TRUE(exists(renamed));
  EXPECT_EQ(ReadWholeFile(renamed).substr(0, 2), "MZ");

  const auto strings = TSavedPendingRenames::Strings();
  const auto scheduled = std::find_if(strings.begin(), strings.end(), [&](const std::string& s) {
    return lstrcmpiA(s.c_str(), ("\\??\\" + renamed).c_str()) == 0;
  });
  ASSERT_NE(scheduled, strings.end()) << "no deletion at restart scheduled";
  ASSERT_NE(scheduled + 1, strings.end());
  EXPECT_EQ(scheduled[1], "");  // a deletion, not a rename
  SetFileAttributesA(dir.file("zsRS-000.tmp").c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryA(dir.file("zsRS-000.tmp").c_str());
}

TEST(RestartRegistration, FailureIsWarnedUnlessTheEntryIsQuiet) {
  TRegistrationLock registrations;
  TSavedPendingRenames pendingRenames;
  ScratchDir dir;
  const std::string loud = dir.file("missing-loud.dll");
  TRegistrationProgram reg(dir, {{'s', true, dir.file("missing-quiet.dll")},
                                 {'s', false, loud},
                                 {'s', false, FixturePath("test_server32.dll")}});
  ChildProcess child = StartCopy(reg.program, "/REG");
  HWND box = WaitForMessageBox(child.pid());
  ASSERT_NE(box, nullptr) << "no warning";
  const std::string text = testdriver::MessageBoxText(box);
  EXPECT_TRUE(StartsWith(text, loud + "\r\n\r\nThe DLL/OCX could not be registered: LoadLibrary failed; code ")) << text;
  EXPECT_EQ(testdriver::GetText(box), "Setup");
  testdriver::ClickButton(box, "OK");

  ProcessResult result = child.WaitOrKill(60000);
  ASSERT_FALSE(result.timedOut) << "a second box, or the program hangs";
  EXPECT_EQ(result.exitCode, 0);
  // The walk went on after the failure.
  EXPECT_TRUE(ClassesKeyExists(TRegView::View32, std::string(kTestServerClassKey) + "\\InprocServer32"));
  EXPECT_FALSE(exists(reg.list));
}

TEST(RestartRegistration, WithoutItsParameterItEndsAtOnceTouchingNothing) {
  ScratchDir dir;
  TRegistrationProgram reg(dir, {{'s', false, dir.file("never.dll")}});
  for (const char* tail : {"", "/REGX", "/SILENT /REG"}) {
    SCOPED_TRACE(tail);
    ChildProcess child = StartCopy(reg.program, tail);
    ProcessResult result = child.WaitOrKill(30000);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(exists(reg.program));
    EXPECT_TRUE(exists(reg.list));
    EXPECT_TRUE(exists(reg.messages));
  }
}

TEST(RestartRegistration, SecondProgramWaitsForTheMutex) {
  TSavedPendingRenames pendingRenames;
  ScratchDir dir;
  TRegistrationProgram reg(dir, {});
  // This test stands in for a first registration program that is still busy.
  HANDLE mutex = CreateMutexA(nullptr, TRUE, "Zelk-Setup-RegSvr-Mutex");
  ASSERT_NE(mutex, nullptr);
  ChildProcess child = StartCopy(reg.program, "/regu");
  EXPECT_FALSE(child.Wait(3000).has_value()) << "did not wait";
  EXPECT_TRUE(exists(reg.list));
  ReleaseMutex(mutex);
  ProcessResult result = child.WaitOrKill(60000);
  CloseHandle(mutex);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(exists(reg.list));
  EXPECT_FALSE(exists(reg.program));
}

}  // namespace
