// Restart-time renames through the system: MoveFileEx records them in the
// session manager's PendingFileRenameOperations, where the listing and the
// digest find them. The value found before the test is put back after it, so
// the prefix's next start carries out nothing of ours.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/file_ops_win32.h"
#include "setup/foundation/pending_renames_win32.h"
#include "tests/setup/foundation/marked_messages.h"
#include "tests/common/saved_pending_renames_win32.h"
#include "tests/common/test_paths.h"

namespace {


// Runs the restart rename code against the system's own value and checks what EnumPendingRenames
// and PendingRenamesDigest report against the strings really stored there. Each test builds its
// TSavedPendingRenames before it schedules anything, because the value belongs to the whole system
// and must be captured unchanged. The first test covers one rename and one deletion, the second
// the mapping of system folder paths, and the third the error raised when the system refuses a
// request.
bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

bool sameIgnoringCase(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// Used for system folder paths, where the spelling of the folder name may differ in case between
// the functions that return it.
bool containsIgnoringCase(const std::vector<std::string>& list, const std::string& item) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return sameIgnoringCase(s, item); });
}

std::string systemFolder() {
  char buffer[MAX_PATH];
  // The returned count leaves out the terminating NUL, so it serves directly as the length of the
  // string.
  return std::string(buffer, GetSystemDirectoryA(buffer, sizeof buffer));
}
}  // namespace

TEST(PendingRenamesRegistry, ScheduledRenameAndDeletionAreListedAndChangeTheDigest) {
  TSavedPendingRenames saved;
  ScratchDir dir;
  WriteWholeFile(dir.file("from.txt"), "x");
  WriteWholeFile(dir.file("doomed.txt"), "y");
  const TMD5Digest before = PendingRenamesDigest();

  const std::string to = dir.file("to.txt");
  ScheduleRestartRename(false, dir.file("from.txt"), &to);
  const TMD5Digest afterRename = PendingRenamesDigest();
  EXPECT_NE(afterRename, before);
  // A null destination asks for deletion. The digest is compared with the one taken after the
  // rename, so this second entry has to change it by itself.
  ScheduleRestartRename(false, dir.file("doomed.txt"), nullptr);
  EXPECT_NE(PendingRenamesDigest(), afterRename);

  // The raw strings come in pairs, source then destination, so the entry after a source says what
  // happens to it.
  const auto strings = TSavedPendingRenames::Strings();
  const auto from = std::find(strings.begin(), strings.end(), "\\??\\" + dir.file("from.txt"));
  ASSERT_NE(from, strings.end());
  // Keeps from[1] below from reading past the end of the list.
  ASSERT_NE(from + 1, strings.end());
  // The system marks a destination to replace with "!".
  EXPECT_TRUE(from[1] == "\\??\\" + to || from[1] == "!\\??\\" + to) << from[1];
  const auto doomed = std::find(strings.begin(), strings.end(), "\\??\\" + dir.file("doomed.txt"));
  ASSERT_NE(doomed, strings.end());
  ASSERT_NE(doomed + 1, strings.end());
  // An empty destination is how a deletion is stored.
  EXPECT_EQ(doomed[1], "");

  std::vector<std::string> listed;
  EnumPendingRenames([&](const std::string& p) { listed.push_back(p); });
  EXPECT_TRUE(contains(listed, dir.file("from.txt")));
  EXPECT_TRUE(contains(listed, to));
  EXPECT_TRUE(contains(listed, dir.file("doomed.txt")));
}

TEST(PendingRenamesRegistry, SystemFolderPathsGoToTheSystemAsSysWow64UnlessRedirectionIsOff) {
  BOOL wow64 = FALSE;
  if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64) GTEST_SKIP() << "not a 32-bit process on 64-bit Windows";
  TSavedPendingRenames saved;
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, sizeof windows);
  const std::string wow64Dir = std::string(windows) + "\\SysWOW64";
  const std::string name = "zelk-pending-" + std::to_string(GetCurrentProcessId()) + ".dll";
  EXPECT_TRUE(sameIgnoringCase(MapSystemFolder(systemFolder() + "\\" + name), wow64Dir + "\\" + name));
  EXPECT_TRUE(sameIgnoringCase(MapSystemFolder(systemFolder()), wow64Dir));
  // A file directly in the Windows folder must come back unchanged. Only the system folder and
  // paths below it are mapped, for example C:\Windows\System32\a.dll to C:\Windows\SysWOW64\a.dll.
  EXPECT_EQ(MapSystemFolder(std::string(windows) + "\\" + name), std::string(windows) + "\\" + name);

  // The file need not exist for a deletion to be recorded.
  ScheduleRestartRename(false, systemFolder() + "\\" + name, nullptr);
  // With redirection off, the path is recorded as given. The native- prefix keeps this entry
  // distinct from the mapped one.
  ScheduleRestartRename(true, systemFolder() + "\\native-" + name, nullptr);
  std::vector<std::string> listed;
  EnumPendingRenames([&](const std::string& p) { listed.push_back(p); });
  EXPECT_TRUE(containsIgnoringCase(listed, wow64Dir + "\\" + name));
  EXPECT_TRUE(containsIgnoringCase(listed, systemFolder() + "\\native-" + name));
}

TEST(PendingRenamesRegistry, FailedMoveFileExRaisesFunctionFailed) {
  LoadMarkedMessages();
  TSavedPendingRenames saved;
  // An empty source name is refused by the system before anything is recorded.
  const std::string text = RaisedText([] { ScheduleRestartRename(false, "", nullptr); });
  // rfind from position 0 tests for a prefix, so the error code and system text after it are left
  // open.
  EXPECT_EQ(text.rfind("ErrorFunctionFailed MoveFileEx|", 0), 0u) << text;
  ActiveMessages().Clear();
}
