// Redirection really switched: a 32-bit process on 64-bit Windows sees
// SysWOW64 as "system32" unless the call is made with redirection off.
#include <windows.h>

#include <gtest/gtest.h>

#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/file_ops_win32.h"
#include "setup/foundation/redirection.h"
#include "tests/common/test_paths.h"

namespace {
bool isWow64Process() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

std::string systemFolder() {
  char buffer[MAX_PATH];
  const UINT n = GetSystemDirectoryA(buffer, sizeof buffer);
  return std::string(buffer, n);
}
}  // namespace

TEST(FileOpsRedirection, SwitchedCallSeesTheNativeSystemFolder) {
  if (!isWow64Process()) GTEST_SKIP() << "not a 32-bit process on 64-bit Windows";
  ASSERT_TRUE(RedirectionSwitchAvailable());
  // Written through redirection, the file lands in SysWOW64 only.
  const std::string name = "zelk-redir-" + std::to_string(GetCurrentProcessId()) + ".tmp";
  const std::string redirected = systemFolder() + "\\" + name;
  WriteWholeFile(redirected, "32-bit view");
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, sizeof windows);
  const std::string wow64Copy = std::string(windows) + "\\SysWOW64\\" + name;

  EXPECT_TRUE(FileExistsRedir(false, redirected));
  EXPECT_TRUE(FileExistsRedir(true, wow64Copy));
  SetLastErrorCode(0);
  EXPECT_FALSE(FileExistsRedir(true, redirected));  // the real system32 has no such file
  EXPECT_EQ(LastErrorCode(), kErrorFileNotFound);
  EXPECT_FALSE(DeleteFileRedir(true, redirected));
  EXPECT_EQ(LastErrorCode(), kErrorFileNotFound);
  // And redirection is back on for the next plain call.
  EXPECT_TRUE(FileExistsRedir(false, redirected));
  EXPECT_TRUE(DeleteFileRedir(false, redirected));
  EXPECT_FALSE(FileExistsRedir(true, wow64Copy));
}

TEST(FileOpsWindows, ShortNameAndVersionNumbers) {
  ScratchDir dir;
  const std::string longName = dir.file("a rather long file name.text");
  WriteWholeFile(longName, "x");
  const std::string shortName = GetShortNameRedir(false, longName);
  EXPECT_NE(shortName.find('~'), std::string::npos) << shortName;
  EXPECT_TRUE(FileExistsRedir(false, shortName));
  // Without a short form, or for a missing file, the name comes back unchanged.
  EXPECT_EQ(GetShortNameRedir(false, dir.file("missing.txt")), dir.file("missing.txt"));

  uint32_t ms = 0, ls = 0;
  EXPECT_TRUE(GetVersionNumbersRedir(false, systemFolder() + "\\kernel32.dll", ms, ls));
  EXPECT_NE(ms, 0u);
  EXPECT_FALSE(GetVersionNumbersRedir(false, longName, ms, ls));
}
