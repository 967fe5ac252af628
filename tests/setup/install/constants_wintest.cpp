// Constants on the real facets: the folders resolve to existing folders, and
// registry, INI and environment constants read what the test wrote.
#include <gtest/gtest.h>
#include <windows.h>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/file_ops_win32.h"
#include "setup/foundation/helper64_win32.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/system_shell_win32.h"
#include "setup/install/constants.h"
#include "tests/setup/install/install_fakes.h"

namespace {
class RealConstantsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadEnglishMessages(); }

  // The process id in the key name keeps test runs that overlap from writing to, or deleting, each
  // other's key.
  RealConstantsTest() : keyName("Software\\ZelkConstantsTest" + std::to_string(GetCurrentProcessId())) {
    values.IsWin64 = IsWin64();
    // Fixed at false so that a plain HKLM and {pf} mean the 32-bit side on any Windows, until a
    // test changes it.
    values.Is64BitInstallMode = false;
    values.Folders = PrepareFolderValues(lookups, true, values.IsWin64);
    values.AppDir = dir.path();
    values.GroupName = "Zelk Test Group";
  }
  ~RealConstantsTest() override {
    // Tests write under either root and in either view, so all four combinations are tried. A key
    // that was never written makes the delete fail, and that result is ignored.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
        HKEY software;
        if (RegOpenKeyExA(root, "Software", 0, KEY_ALL_ACCESS | view, &software) == ERROR_SUCCESS) {
          // The first 9 characters, "Software\", are cut off because the name is relative to the
          // opened key. RegDeleteKeyA has no parameter for the view, which is why Software is
          // opened in each view first.
          RegDeleteKeyA(software, keyName.substr(9).c_str());
          RegCloseKey(software);
        }
      }
    }
  }

  // A view of 0 leaves the choice to the default of the process. The key is created if it does not
  // exist yet.
  void writeValue(HKEY root, REGSAM view, const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key;
    // A failed assertion leaves only this helper, and the calling test goes on; without the
    // return, key would be used unset.
    ASSERT_EQ(RegCreateKeyExA(root, keyName.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void writeString(HKEY root, REGSAM view, const char* name, const std::string& value) {
    // The size counts the terminating zero, as the registry expects for REG_SZ.
    writeValue(root, view, name, REG_SZ, value.c_str(), DWORD(value.size() + 1));
  }

  // Declared ahead of values, and with dir, because the constructor body reads both to fill
  // values.
  SystemLookups lookups{RealSystemApi()};
  ScratchDir dir;
  std::string keyName;
  TConstantValues values;
};

TEST_F(RealConstantsTest, FolderConstantsNameExistingFolders) {
  TConstants constants(values, lookups);
  // {sd} gets a backslash because a bare C: names the current directory of the drive, not its
  // root.
  std::vector<std::string> folders = {"{win}",
                                      "{sys}",
                                      "{syswow64}",
                                      "{pf}",
                                      "{cf}",
                                      "{tmp}",
                                      "{userdocs}",
                                      "{commondocs}",
                                      "{userappdata}",
                                      "{commonappdata}",
                                      "{localappdata}",
                                      "{userdesktop}",
                                      "{userprograms}",
                                      "{userstartmenu}",
                                      "{fonts}",
                                      "{sendto}",
                                      "{commonprograms}",
                                      "{app}",
                                      "{sd}\\"};
  // On 32-bit Windows these two constants raise an error, so they join the list only where they
  // exist.
  if (values.IsWin64) folders.insert(folders.end(), {"{pf64}", "{cf64}"});
  // The fixture sets no TempDir, so {tmp} needs a folder that is known to exist.
  constants.Values().TempDir = dir.path();
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    const std::string path = constants.ExpandConst(folder);
    EXPECT_TRUE(DirExistsRedir(values.IsWin64, path)) << path;
    EXPECT_TRUE(path.size() <= 3 || path.back() != '\\') << path;
  }
  EXPECT_TRUE(FileExistsRedir(false, constants.ExpandConst("{cmd}")));
  EXPECT_EQ(constants.ExpandConst("{win}"), GetWinDir());
  EXPECT_EQ(constants.ExpandConst("{sys}"), GetSystemDir());
  EXPECT_FALSE(constants.ExpandConst("{computername}").empty());
  EXPECT_FALSE(constants.ExpandConst("{username}").empty());
  // IsAdmin is left at its default, so the group belongs under the user's Programs folder, not the
  // common one.
  EXPECT_EQ(constants.ExpandConst("{group}"), constants.ExpandConst("{userprograms}\\Zelk Test Group"));
  EXPECT_EQ(constants.ExpandConst("{drive:{win}}"), constants.ExpandConst("{sd}"));
}

HRESULT WINAPI fixedFolder(HWND, int csidl, HANDLE, DWORD, LPSTR path) {
  // The caller may add flags in the higher bits, so only the low byte is compared. 0x05 is the
  // documents folder, and every other folder fails.
  if ((csidl & 0xFF) != 0x05) return E_FAIL;
  // The trailing backslash is there to be trimmed: the test expects C:\Chosen\Documents.
  lstrcpyA(path, "C:\\Chosen\\Documents\\");
  return S_OK;
}

TEST_F(RealConstantsTest, TheDriversShellFolderFunctionIsUsed) {
  SetShGetFolderPathFunction(reinterpret_cast<void*>(&fixedFolder));
  TConstants constants(values, lookups);
  const std::string docs = constants.ExpandConst("{userdocs}");
  // The replacement fails for the desktop, and this must surface as an error rather than fall back
  // to the folder Windows itself would give.
  const std::string error = SetupErrorText([&] { constants.ExpandConst("{userdesktop}"); });
  // The function is set for the whole process, so it is taken out again before the results are
  // checked; later tests need the real folders.
  SetShGetFolderPathFunction(nullptr);
  EXPECT_EQ(docs, "C:\\Chosen\\Documents");
  EXPECT_EQ(error, Internal("Failed to expand shell folder constant \"userdesktop\""));
  // A new object is used because folder answers are remembered, and the old one has already asked
  // for the desktop.
  TConstants afterwards(values, lookups);
  EXPECT_TRUE(DirExistsRedir(false, afterwards.ExpandConst("{userdesktop}")));
}

TEST_F(RealConstantsTest, RegistryConstantsReadStringValues) {
  writeString(HKEY_CURRENT_USER, 0, "Name", "written value");
  writeString(HKEY_CURRENT_USER, 0, "", "default value");
  // The variable must come back as text: the constant reads a REG_EXPAND_SZ value but does not
  // expand it.
  const std::string expandable = "%TEMP%\\x";
  writeValue(HKEY_CURRENT_USER, 0, "Expandable", REG_EXPAND_SZ, expandable.c_str(), DWORD(expandable.size() + 1));
  // A number is not string data, so the constant treats the value as missing and gives the
  // default.
  const DWORD number = 7;
  writeValue(HKEY_CURRENT_USER, 0, "Number", REG_DWORD, &number, sizeof number);
  // Three bytes without a terminating zero. The reader must neither take the last letter for the
  // terminator nor run past the data.
  writeValue(HKEY_CURRENT_USER, 0, "Unterminated", REG_SZ, "abc", 3);
  // Long enough to show that a value is not cut at a small fixed buffer size.
  const std::string longValue(5000, 'L');
  writeString(HKEY_CURRENT_USER, 0, "Long", longValue);

  TConstants constants(values, lookups);
  const std::string key = "{reg:HKCU\\" + keyName;
  EXPECT_EQ(constants.ExpandConst(key + ",Name|Default}"), "written value");
  EXPECT_EQ(constants.ExpandConst(key + ",|Default}"), "default value");
  EXPECT_EQ(constants.ExpandConst(key + ",Expandable|Default}"), "%TEMP%\\x");
  EXPECT_EQ(constants.ExpandConst(key + ",Number|Default}"), "Default");
  EXPECT_EQ(constants.ExpandConst(key + ",Unterminated}"), "abc");
  EXPECT_EQ(constants.ExpandConst(key + ",Long}"), longValue);
  EXPECT_EQ(constants.ExpandConst(key + ",Missing|{win}}"), GetWinDir());
  EXPECT_EQ(constants.ExpandConst("{reg:HKCU\\Software\\ZelkNoSuchKey,Name|none}"), "none");
}

TEST_F(RealConstantsTest, RegistryViewsOnSixtyFourBitWindows) {
  if (!values.IsWin64) GTEST_SKIP() << "32-bit Windows has one view";
  // Writing below HKEY_LOCAL_MACHINE\Software needs administrator rights; without them the
  // helper's assertion fails.
  writeString(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, "View", "thirty-two");
  writeString(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, "View", "sixty-four");
  TConstants constants(values, lookups);
  const std::string name = "\\" + keyName + ",View}";
  EXPECT_EQ(constants.ExpandConst("{reg:HKLM32" + name), "thirty-two");
  EXPECT_EQ(constants.ExpandConst("{reg:HKLM64" + name), "sixty-four");
  // Without a suffix the view follows Is64BitInstallMode. The change below on the same object
  // moves the same constant from the 32-bit to the 64-bit data.
  EXPECT_EQ(constants.ExpandConst("{reg:HKLM" + name), "thirty-two");
  constants.Values().Is64BitInstallMode = true;
  EXPECT_EQ(constants.ExpandConst("{reg:HKLM" + name), "sixty-four");
}

TEST_F(RealConstantsTest, IniAndEnvironmentConstants) {
  // Blank exists without a value, so that an empty entry can be told apart from a missing one.
  WriteWholeFile(dir.file("setup.ini"), "[Setup]\r\nColor=green\r\nBlank=\r\n");
  ASSERT_TRUE(SetEnvironmentVariableA("ZELK_CONSTANTS_TEST", "from environment"));
  TConstants constants(values, lookups);
  EXPECT_EQ(constants.ExpandConst("{ini:{app}\\setup.ini,Setup,Color|red}"), "green");
  // Section and key names are matched without regard to case, and the empty value wins over the
  // default red.
  EXPECT_EQ(constants.ExpandConst("{ini:{app}\\setup.ini,setup,BLANK|red}"), "");
  EXPECT_EQ(constants.ExpandConst("{ini:{app}\\setup.ini,Setup,Size|{%ZELK_CONSTANTS_TEST}}"), "from environment");
  // A missing file is no error; it acts like a missing key.
  EXPECT_EQ(constants.ExpandConst("{ini:{app}\\missing.ini,Setup,Color|red}"), "red");
  EXPECT_EQ(constants.ExpandConst("{%ZELK_CONSTANTS_TEST|none}"), "from environment");
  EXPECT_EQ(constants.ExpandConst("{%ZELK_CONSTANTS_MISSING|none}"), "none");
  // The variable belongs to the whole process, so it is removed to keep it away from later tests.
  SetEnvironmentVariableA("ZELK_CONSTANTS_TEST", nullptr);
}
}  // namespace
