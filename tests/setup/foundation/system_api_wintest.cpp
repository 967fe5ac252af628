// The Win32 facets on the system itself: registry values of every kind read
// back whole, keys enumerated and deleted as trees, INI sections, shortcuts
// read back through the shell, and programs run with their exit codes.
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/foundation/real_system_api.h"
#include "tests/common/test_paths.h"

namespace {

// Exercises the registry, INI, shell and process parts of RealSystemApi on the running system,
// mostly by writing something and reading it back. The registry tests share a fixture that works
// under a key of the current user named after the process id, so parallel runs do not meet. The
// other tests keep their files in a ScratchDir. COM and the current folder are state beyond a
// single object, so the tests that touch them also put them back.
std::string scratchKeyName() { return "Software\\ZelkTests\\SystemApi-" + std::to_string(GetCurrentProcessId()); }

// SetUp opens a new key for each test, and TearDown closes it and deletes the whole tree below it.
// TearDown also runs after a failed assertion in the test body, so leftover subkeys do not reach
// the next test.
class RegistryFacet : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(registry.CreateKey(TRegView::View32, kHKeyCurrentUser, scratchKeyName(), kKeyRead | kKeyWrite, key),
              kRegSuccess);
  }
  void TearDown() override {
    registry.CloseKey(key);
    registry.DeleteKeyTree(TRegView::View32, kHKeyCurrentUser, scratchKeyName());
  }
  SystemRegistry& registry = RealSystemApi().registry;
  RegKey key = 0;
};

TEST_F(RegistryFacet, ValuesOfEveryKindReadBackWhole) {
  struct Case {
    const char* name;
    uint32_t type;
    std::vector<uint8_t> data;
  };
  std::vector<uint8_t> large(100000);
  // The bytes run through all 256 values before repeating, since 7 and 256 share no factor, so
  // lost or shifted data shows in the comparison.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 7);
  // The list has an empty string in the middle, which a reader that stops at the first empty
  // string would cut short. The empty name addresses the key's default value.
  const Case cases[] = {
      {"text", kRegSz, RegSzData("C:\\App")},
      {"list", kRegMultiSz, RegMultiSzData({"first", "", "third"})},
      {"count", kRegDword, {3, 0, 0, 0}},
      {"large", kRegBinary, large},
      {"", kRegSz, RegSzData("the default value")},
  };
  // The values stay in the key after their round, and the counts below rely on all five being
  // there.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(registry.SetValue(key, c.name, c.type, c.data), kRegSuccess);
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_EQ(registry.QueryValue(key, c.name, type, data), kRegSuccess);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(data, c.data);
  }
  // Starts at 9 so that the expected 0 can come only from the call.
  uint32_t subkeys = 9;
  uint32_t values = 0;
  ASSERT_EQ(registry.QueryKeyInfo(key, subkeys, values), kRegSuccess);
  EXPECT_EQ(subkeys, 0u);
  EXPECT_EQ(values, 5u);
  std::vector<std::string> names;
  std::string name;
  for (uint32_t i = 0; registry.EnumValue(key, i, name) == kRegSuccess; ++i) names.push_back(name);
  EXPECT_EQ(names.size(), 5u);
  // Five values have the indexes 0 to 4, so 5 is the first past the end and must give the specific
  // end code, not just some failure.
  EXPECT_EQ(registry.EnumValue(key, 5, name), static_cast<int32_t>(kErrorNoMoreItems));

  ASSERT_EQ(registry.DeleteValue(key, "list"), kRegSuccess);
  uint32_t type = 0;
  std::vector<uint8_t> data;
  EXPECT_EQ(registry.QueryValue(key, "list", type, data), kRegFileNotFound);
  EXPECT_EQ(registry.DeleteValue(key, "list"), kRegFileNotFound);
  EXPECT_EQ(RegStringOf(RegSzData("C:\\App")), "C:\\App");
}

TEST_F(RegistryFacet, KeysAreListedAndDeletedAsATree) {
  RegKey deeper = 0;
  // Creates Sub on the way to Deeper, and shows that an open key can serve as the parent in place
  // of a root key.
  ASSERT_EQ(registry.CreateKey(TRegView::View32, key, "Sub\\Deeper", kKeyWrite, deeper), kRegSuccess);
  ASSERT_EQ(registry.SetValue(deeper, "v", kRegSz, RegSzData("x")), kRegSuccess);
  registry.CloseKey(deeper);
  RegKey other = 0;
  ASSERT_EQ(registry.CreateKey(TRegView::View32, key, "Other", kKeyWrite, other), kRegSuccess);
  registry.CloseKey(other);

  std::vector<std::string> subkeys;
  std::string name;
  for (uint32_t i = 0; registry.EnumKey(key, i, name) == kRegSuccess; ++i) subkeys.push_back(name);
  // Sub was created first but is expected second: the list comes in name order, not in order of
  // creation.
  EXPECT_EQ(subkeys, (std::vector<std::string>{"Other", "Sub"}));

  // Plain deletion refuses a key that still has subkeys; DeleteKeyTree below removes Sub together
  // with Deeper.
  EXPECT_NE(registry.DeleteKey(TRegView::View32, key, "Sub"), kRegSuccess) << "a key with subkeys stays";
  EXPECT_EQ(registry.DeleteKey(TRegView::View32, key, "Other"), kRegSuccess);
  EXPECT_EQ(registry.DeleteKeyTree(TRegView::View32, key, "Sub"), kRegSuccess);
  RegKey gone = 0;
  EXPECT_EQ(registry.OpenKey(TRegView::View32, key, "Sub", kKeyRead, gone), kRegFileNotFound);
  // A tree that is already gone is reported as not found, so callers can tell this from a
  // deletion.
  EXPECT_EQ(registry.DeleteKeyTree(TRegView::View32, key, "Sub"), kRegFileNotFound);
}

TEST(IniFacet, ReadsWritesAndRemovesWhatTheSectionHolds) {
  ScratchDir dir;
  const std::string file = dir.file("settings.ini");
  SystemIni& ini = RealSystemApi().ini;
  // Starts as true so that the false expected for the missing file must have been written by the
  // call.
  bool hasKeys = true;
  ASSERT_TRUE(ini.SectionHasKeys(file, "App", hasKeys)) << "a missing file has no keys: " << ini.LastError();
  EXPECT_FALSE(hasKeys);

  ASSERT_TRUE(ini.WriteString(file, "App", "Path", "C:\\App"));
  ASSERT_TRUE(ini.WriteString(file, "App", "Empty", ""));
  ASSERT_TRUE(ini.WriteString(file, "Other", "Keep", "1"));
  std::string value;
  // Section and key names are matched without regard to case, as Windows does for INI files.
  ASSERT_TRUE(ini.ReadString(file, "app", "path", value));
  EXPECT_EQ(value, "C:\\App");
  ASSERT_TRUE(ini.ReadString(file, "App", "Empty", value)) << "an empty value is there";
  EXPECT_EQ(value, "");
  // The return value alone separates a missing key from an empty one, which succeeded just above.
  EXPECT_FALSE(ini.ReadString(file, "App", "Missing", value));

  ASSERT_TRUE(ini.DeleteKey(file, "App", "Path"));
  ASSERT_TRUE(ini.DeleteKey(file, "App", "Empty"));
  ASSERT_TRUE(ini.SectionHasKeys(file, "App", hasKeys));
  // Once both keys are deleted the section counts as having none, whether or not its header is
  // still in the file.
  EXPECT_FALSE(hasKeys);
  ASSERT_TRUE(ini.SectionHasKeys(file, "Other", hasKeys));
  EXPECT_TRUE(hasKeys);
  ASSERT_TRUE(ini.RemoveSection(file, "Other"));
  EXPECT_FALSE(ini.ReadString(file, "Other", "Keep", value));
}

TEST(ShellFacet, AShortcutReadsBackThroughTheShell) {
  // The shell link object is a COM object, so COM must be initialised on this thread before it is
  // created.
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  ScratchDir dir;
  const std::string link = dir.file("App.lnk");
  TShortcutSpec shortcut;
  shortcut.target = dir.file("app.exe");
  shortcut.parameters = "/start here";
  shortcut.workingDir = dir.path();
  shortcut.description = "The app";
  shortcut.showCommand = kShowMaximized;
  WriteWholeFile(shortcut.target, "MZ");
  ASSERT_TRUE(RealSystemApi().shell.CreateShortcut(link, shortcut)) << RealSystemApi().shell.LastError();
  // The show command as stored, at 0x3C of the link's header (Wine's loader
  // reads it back as normal whatever was stored).
  const std::string bytes = ReadWholeFile(link);
  // The show command takes four bytes from 0x3C, so the file must reach at least 0x40 before its
  // lowest byte is read.
  ASSERT_GE(bytes.size(), 0x40u);
  EXPECT_EQ(static_cast<uint8_t>(bytes[0x3C]), kShowMaximized);

  IShellLinkA* loaded = nullptr;
  ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                         reinterpret_cast<void**>(&loaded))));
  IPersistFile* file = nullptr;
  // Loading goes through IPersistFile, a second interface of the same object, after which the
  // IShellLinkA pointer returns the loaded values.
  ASSERT_TRUE(SUCCEEDED(loaded->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
  const std::wstring wide(link.begin(), link.end());
  ASSERT_TRUE(SUCCEEDED(file->Load(wide.c_str(), STGM_READ)));
  char text[MAX_PATH] = {};
  ASSERT_TRUE(SUCCEEDED(loaded->GetArguments(text, sizeof text)));
  EXPECT_STREQ(text, "/start here");
  ASSERT_TRUE(SUCCEEDED(loaded->GetPath(text, sizeof text, nullptr, 0)));
  EXPECT_EQ(std::string(text), shortcut.target);
  // Both references are given up before CoUninitialize, because interface pointers must not be
  // used after COM is shut down.
  file->Release();
  loaded->Release();
  CoUninitialize();
}

TEST(ProcessesFacet, RunsAProgramToItsEndAndGivesItsExitCode) {
  SystemProcesses& processes = RealSystemApi().processes;
  uint32_t exitCode = 0;
  // The interpreter ends with the code it is told to, here 7. Waiting until termination is needed,
  // since a running program has no exit code yet.
  TProcessStart start{RealSystemApi().files.SystemFolder() + "\\cmd.exe", "/c exit 7", "", kShowHide,
                      TWaitMode::UntilTerminated};
  ASSERT_TRUE(processes.CreateProcessRun(false, start, exitCode)) << processes.LastError();
  EXPECT_EQ(exitCode, 7u);

  start.file = "C:\\no such folder\\missing.exe";
  EXPECT_FALSE(processes.CreateProcessRun(false, start, exitCode));
  // Read directly after the failed start, before the next call can replace the error.
  EXPECT_NE(processes.LastError(), 0u);
  EXPECT_FALSE(processes.ShellExecuteOpen(start, exitCode));
}

TEST(ProcessesFacet, TheCurrentFolderIsSetAndReadBack) {
  ScratchDir dir;
  SystemProcesses& processes = RealSystemApi().processes;
  // The current folder belongs to the whole process. It is restored at the end because later tests
  // depend on it, and Windows will not remove the scratch folder while it is current.
  const std::string before = processes.CurrentFolder();
  ASSERT_FALSE(before.empty());
  ASSERT_TRUE(processes.SetCurrentFolder(dir.path()));
  // Expanding a bare name uses the current folder, which confirms the change independently of
  // CurrentFolder.
  EXPECT_EQ(RealSystemApi().files.ExpandName("x.txt"), dir.file("x.txt"));
  EXPECT_FALSE(processes.SetCurrentFolder(dir.file("missing")));
  EXPECT_EQ(processes.LastError(), kErrorFileNotFound);
  ASSERT_TRUE(processes.SetCurrentFolder(before));
}

}  // namespace
