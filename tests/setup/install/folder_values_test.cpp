// Start-up folder values: system drive, Program Files and Common Files with
// their fall-backs, the 64-bit folders, the command processor and the owner.
#include "setup/install/folder_values.h"

#include <gtest/gtest.h>

#include "tests/setup/install/install_fakes.h"

namespace {
constexpr char kKey[] = "Software\\Microsoft\\Windows\\CurrentVersion";
constexpr char kNTKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion";

class FolderValuesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadEnglishMessages(); }
  // Writes under HKEY_LOCAL_MACHINE in the given view, so a test can give the 32-bit and 64-bit
  // views different values under one key.
  void reg(TRegView view, const char* key, const char* name, const char* value) {
    system.setValue(view, kHKeyLocalMachine, key, name, value);
  }
  // The two references below point into this object, so it must stay declared ahead of them.
  FakeLookupSystem fake;
  FakeSystemApi& system = fake.system;
  SystemLookups& lookups = fake.lookups;
};

TEST_F(FolderValuesTest, ReadsTheRegistryOnNT) {
  system.environment["SystemDrive"] = "D:";
  system.sysWow64Folder = "C:\\WINDOWS\\SysWOW64";
  // The trailing backslash is there to be removed: the expected folder is "D:\Programs".
  reg(TRegView::View32, kKey, "ProgramFilesDir", "D:\\Programs\\");
  reg(TRegView::View32, kKey, "CommonFilesDir", "D:\\Programs\\Shared");
  reg(TRegView::View32, kNTKey, "RegisteredOwner", "Owner");
  reg(TRegView::View32, kNTKey, "RegisteredOrganization", "Org");
  // A decoy: the same value name under the other key must not win when the first flag says NT.
  reg(TRegView::View32, kKey, "RegisteredOwner", "not on NT");
  const TFolderValues v = PrepareFolderValues(lookups, true, false);
  EXPECT_EQ(v.WinDir, "C:\\WINDOWS");
  EXPECT_EQ(v.SystemDir, "C:\\WINDOWS\\system32");
  EXPECT_EQ(v.SysWow64Dir, "C:\\WINDOWS\\SysWOW64");
  EXPECT_EQ(v.SystemDrive, "D:");
  EXPECT_EQ(v.ProgramFiles32Dir, "D:\\Programs");
  EXPECT_EQ(v.CommonFiles32Dir, "D:\\Programs\\Shared");
  // With the last flag false a missing 64-bit folder stays empty, where the same gap with the flag
  // true is an error.
  EXPECT_EQ(v.ProgramFiles64Dir, "");
  EXPECT_EQ(v.CmdFilename, "C:\\WINDOWS\\system32\\cmd.exe");
  EXPECT_EQ(v.RegisteredOwner, "Owner");
  EXPECT_EQ(v.RegisteredOrganization, "Org");
}

TEST_F(FolderValuesTest, FallsBackWhenValuesAreMissing) {
  // Both fall-backs build on this drive: "E:\WIN" gives "E:", then "E:\Program Files", then
  // "Common Files" below that.
  system.windowsFolder = "E:\\WIN";
  const TFolderValues nt = PrepareFolderValues(lookups, true, false);
  EXPECT_EQ(nt.SystemDrive, "E:");  // no SystemDrive variable: the Windows folder's drive
  EXPECT_EQ(nt.ProgramFiles32Dir, "E:\\Program Files");
  EXPECT_EQ(nt.CommonFiles32Dir, "E:\\Program Files\\Common Files");

  // The 9x family ignores the variable and takes COMMAND.COM.
  system.environment["SystemDrive"] = "D:";
  // With the NT flag false the owner is read from this key, the one that was the decoy in the test
  // above.
  reg(TRegView::View32, kKey, "RegisteredOwner", "Old Owner");
  const TFolderValues old = PrepareFolderValues(lookups, false, false);
  EXPECT_EQ(old.SystemDrive, "E:");
  EXPECT_EQ(old.CmdFilename, "E:\\WIN\\COMMAND.COM");
  EXPECT_EQ(old.RegisteredOwner, "Old Owner");

  // A Windows folder without a drive part leaves nothing to take the drive from, so the last
  // resort is "C:".
  system.windowsFolder = "WIN";
  EXPECT_EQ(PrepareFolderValues(lookups, false, false).SystemDrive, "C:");
}

TEST_F(FolderValuesTest, SixtyFourBitFoldersComeFromTheSixtyFourBitView) {
  reg(TRegView::View64, kKey, "ProgramFilesDir", "C:\\Program Files");
  reg(TRegView::View64, kKey, "CommonFilesDir", "C:\\Program Files\\Common Files");
  // No 32-bit Common Files value is set, so that folder is built from this one and ends up as
  // "C:\Program Files (x86)\Common Files", not below the 64-bit folder.
  reg(TRegView::View32, kKey, "ProgramFilesDir", "C:\\Program Files (x86)");
  const TFolderValues v = PrepareFolderValues(lookups, true, true);
  EXPECT_EQ(v.ProgramFiles64Dir, "C:\\Program Files");
  EXPECT_EQ(v.CommonFiles64Dir, "C:\\Program Files\\Common Files");
  EXPECT_EQ(v.ProgramFiles32Dir, "C:\\Program Files (x86)");
  EXPECT_EQ(v.CommonFiles32Dir, "C:\\Program Files (x86)\\Common Files");

  // The 64-bit folders have no fall-back; a missing value raises an internal error. The order of
  // the two erasures matters: once both values are gone the message names Program Files, which
  // shows that it is looked up before Common Files.
  fake.eraseValue(TRegView::View64, kHKeyLocalMachine, kKey, "CommonFilesDir");
  EXPECT_EQ(SetupErrorText([&] { PrepareFolderValues(lookups, true, true); }),
            Internal("Failed to get path of 64-bit Common Files directory"));
  fake.eraseValue(TRegView::View64, kHKeyLocalMachine, kKey, "ProgramFilesDir");
  EXPECT_EQ(SetupErrorText([&] { PrepareFolderValues(lookups, true, true); }),
            Internal("Failed to get path of 64-bit Program Files directory"));
}
}  // namespace
